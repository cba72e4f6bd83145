#pragma once

#include "actions/browser/chrome_bridge.h"
#include "actions/browser/safari_action_handler.h"
#include "panels/browser_picker/chrome_favicon_loader.h"
#include "panels/browser_picker/floating_chrome_window_picker_presenter.h"
#include "platform/coroutine_wait_list.h"
#include "platform/sim/simulated_platform.h"
#include "support/task_helpers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSet>
#include <memory>

namespace mivo::test {

/// The simulated browser, with the tab reads of chosen windows held until a test lets them go:
/// answers then arrive in the order the test picks.
class HeldTabsBrowserBridge final : public BrowserBridge {
public:
    explicit HeldTabsBrowserBridge(SimulatedBrowserBridge& inner)
        : m_inner(inner) {}
    /// Lets every held read go: nothing stays suspended.
    void releaseAll() {
        m_held.clear();
        m_gate->waitList.wakeAll();
    }

    void hold(const QString& windowID) { m_held.insert(windowID); }
    void release(const QString& windowID) {
        m_held.remove(windowID);
        m_gate->waitList.wakeAll();
    }

    QCoro::Task<BrowserScriptResult> execute(BrowserScriptRequest request) override {
        const std::shared_ptr<Gate> gate = m_gate;
        while (request.operation == BrowserScriptOperation::listTabs && request.windowID &&
               m_held.contains(*request.windowID)) {
            CoroutineWaitAwaiter<Gate> waiting(gate, {});
            co_await waiting;
        }
        co_return co_await m_inner.execute(std::move(request));
    }
    BrowserElement applicationElement(qint64 process) override { return m_inner.applicationElement(process); }
    qint64 setMessagingTimeout(BrowserElement element, double seconds) override {
        return m_inner.setMessagingTimeout(element, seconds);
    }
    BrowserElementAttribute copyAttribute(BrowserElement element, const QString& attribute) override {
        return m_inner.copyAttribute(element, attribute);
    }
    qint64 performAction(BrowserElement element, const QString& action) override {
        return m_inner.performAction(element, action);
    }

private:
    struct Gate {
        CoroutineWaitList waitList;
        bool ready() const { return false; }
    };
    SimulatedBrowserBridge& m_inner;
    QSet<QString> m_held;
    std::shared_ptr<Gate> m_gate = std::make_shared<Gate>();
};

/// X keysyms and modifier states of the keys the picker reads.
namespace keysym {
constexpr quint32 down = 0xff54;
constexpr quint32 up = 0xff52;
constexpr quint32 returnKey = 0xff0d;
constexpr quint32 escape = 0xff1b;
constexpr quint32 space = 0x20;
constexpr quint32 n = 'n';
constexpr quint32 t = 't';
constexpr quint32 w = 'w';
constexpr quint16 shiftMask = 0x01;
constexpr quint16 controlMask = 0x04;
} // namespace keysym

/// The picker over the simulated desktop and browser, its panel 1600 × 1000, with the desktop's
/// pointer presses (at `pointer`) watched.
struct PickerHarness {
    SimulatedPlatform sim;
    HeldTabsBrowserBridge browser{sim.browsers};
    ChromeFaviconLoader favicons;
    SimulatedKeyboardMonitor pointerPresses;
    QPoint pointer{5, 5};
    OutsidePressWatch outsidePresses{&pointerPresses, [this] {
                                         return pointer;
                                     }};
    std::unique_ptr<FloatingChromeWindowPickerPresenter> presenter;

    PickerHarness() { make(); }
    ~PickerHarness() {
        // The scripts still out finish, with nobody left to read their answers.
        presenter.reset();
        browser.releaseAll();
        sim.clock.advance(std::chrono::minutes(1));
    }

    BrowserServices services() { return {browser, sim.clock, sim.workspace, sim.windowSystem}; }

    void make() {
        presenter.reset();
        presenter = std::make_unique<FloatingChromeWindowPickerPresenter>(
            FloatingChromeWindowPickerPresenter::Services{
                services(), sim.keyboardGrab, sim.windowDesktops, sim.settings, nullptr, favicons,
                [] { return QRect(0, 0, 1600, 1000); }, &outsidePresses});
    }

    /// Browser windows "1", "2", … with `tabs[i]` tabs each ("11", "12", … for window 1), the
    /// window `front` (0-based) in front.
    void setWindows(const QList<int>& tabs, qsizetype front = 0, BrowserKind kind = BrowserKind::chrome) {
        QList<SimulatedBrowserBridge::Window> windows;
        for (qsizetype at = 0; at < tabs.size(); ++at) {
            SimulatedBrowserBridge::Window window;
            window.id = QString::number(at + 1);
            for (int tab = 1; tab <= tabs[at]; ++tab) {
                const QString id = window.id + QString::number(tab);
                window.tabs.append({id, QStringLiteral("Tab ") + id, QString()});
            }
            windows.append(window);
        }
        sim.browsers.setWindows(windows, kind);
        if (!windows.isEmpty()) {
            sim.browsers.model(kind).frontWindowID = windows[front].id;
        }
    }

    QList<ChromeWindowSnapshot> snapshots() {
        return runTask(loadChromeWindowSnapshots(services(), {})).windows;
    }

    using Choice = std::optional<ChromeWindowPickerSelection>;
    std::unique_ptr<TaskProbe<Choice>>
    open(BrowserWindowPickerBackend backend = BrowserWindowPickerBackend::chrome,
         CancellationToken token = {}) {
        QList<ChromeWindowSnapshot> windows =
            backend == BrowserWindowPickerBackend::chrome
                ? snapshots()
                : runTask(SafariActionHandler::windowSnapshots(services(), {})).windows;
        return std::make_unique<TaskProbe<Choice>>(presenter->choose(windows, {}, backend, token));
    }

    void press(quint32 sym, quint16 state = 0) {
        QWidget* panel = presenter->panel();
        ASSERT_NE(panel, nullptr);
        QKeyEvent event(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, quint32{0}, sym, quint32{state});
        QApplication::sendEvent(panel, &event);
    }

    const ChromeWindowPickerState& state() const { return presenter->state(); }
    int panelHeight() const { return presenter->panel() ? presenter->panel()->height() : 0; }
};

} // namespace mivo::test
