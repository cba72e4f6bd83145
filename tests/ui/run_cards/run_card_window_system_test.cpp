#include "platform/linux/x11_window_desktops.h"
#include "platform/sim/memory_settings.h"
#include "platform/sim/simulated_clock.h"
#include "support/task_helpers.h"
#include "support/xterm_client.h"
#include "ui/run_cards/run_card_placement.h"
#include "ui/run_cards/run_card_presenter.h"
#include "ui/toasts/action_status_toast_model.h"
#include "ui/toasts/action_status_toast_presenter.h"
#include "widgets/controls/glass_surface.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;

/// Reads X properties and positions on a connection of the test's own.
class Display {
public:
    Display()
        : m_connection(xcb_connect(nullptr, nullptr)) {}
    ~Display() { xcb_disconnect(m_connection); }

    xcb_atom_t atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(m_connection,
                                            xcb_intern_atom(m_connection, 0, strlen(name), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
        std::free(reply);
        return atom;
    }
    QList<quint32> cardinals(xcb_window_t window, const char* property, xcb_atom_t type) {
        auto* reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, atom(property), type, 0, 64), nullptr);
        QList<quint32> values;
        if (reply && reply->format == 32) {
            const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply));
            for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i) {
                values.append(data[i]);
            }
        }
        std::free(reply);
        return values;
    }
    QPoint rootPosition(xcb_window_t window) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        auto* reply = xcb_translate_coordinates_reply(
            m_connection, xcb_translate_coordinates(m_connection, window, root, 0, 0), nullptr);
        const QPoint position = reply ? QPoint(reply->dst_x, reply->dst_y) : QPoint(-1, -1);
        std::free(reply);
        return position;
    }

private:
    xcb_connection_t* m_connection;
};

bool waitFor(const std::function<bool()>& done) { return test::detail::spinUntil(done, 5000ms); }

/// Starts an xterm titled `title` and waits until openbox has focused it; gives its window.
std::optional<quint32> focusedXterm(test::XtermClient& xterm, const QString& title) {
    if (!xterm.started()) {
        return std::nullopt;
    }
    // Until openbox has focused the xterm itself, the active window may still be another one.
    if (!waitFor([&] {
            QProcess name;
            name.start(QStringLiteral("xdotool"),
                       {QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")});
            return name.waitForFinished(2000) && name.readAllStandardOutput().trimmed() == title.toUtf8();
        })) {
        return std::nullopt;
    }
    return test::activeWindowOnDisplay();
}

/// Once `window` is on screen: it is on every desktop, above the others, off the task bar, its
/// visible card at `visibleOrigin`, and the focus is still where it was.
void expectFloatingWindowAt(FloatingOverlayPanelSurface* window, QPoint visibleOrigin,
                            std::optional<quint32> focused) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, test::kWindowManagerBound));
    Display display;
    const auto id = xcb_window_t(window->winId());
    const int margin = FloatingOverlayPanelSurface::margin;
    // The window manager takes the window's states and place a moment after it maps.
    waitFor([&] {
        const QList<quint32> states = display.cardinals(id, "_NET_WM_STATE", XCB_ATOM_ATOM);
        return states.contains(display.atom("_NET_WM_STATE_ABOVE")) &&
               states.contains(display.atom("_NET_WM_STATE_SKIP_TASKBAR")) &&
               display.rootPosition(id) == visibleOrigin - QPoint(margin, margin);
    });
    EXPECT_EQ(display.cardinals(id, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL), QList<quint32>{0xFFFFFFFF});
    const QList<quint32> states = display.cardinals(id, "_NET_WM_STATE", XCB_ATOM_ATOM);
    for (const char* state :
         {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
        EXPECT_TRUE(states.contains(display.atom(state))) << state;
    }
    EXPECT_EQ(display.rootPosition(id), visibleOrigin - QPoint(margin, margin));
    EXPECT_EQ(test::activeWindowOnDisplay(), focused);
}

TEST(RunCardWindowSystemTest,
     AStatusCardIsOnEveryDesktopAboveOutOfTheTaskBarAtItsPlaceAndLeavesTheFocusAlone) {
    test::XtermClient xterm(QStringLiteral("run-card-focus"));
    const std::optional<quint32> focused = focusedXterm(xterm, QStringLiteral("run-card-focus"));
    ASSERT_TRUE(focused) << "the xterm never became the active window";

    SimulatedClock clock;
    MemorySettings settings;
    X11WindowDesktops desktops;
    RunCardPresenter presenter({clock, settings, nullptr, desktops}, [](const QUuid&) {});
    const std::optional<QRect> frame = RunCardPresenter::applicationVisibleFrame();
    ASSERT_TRUE(frame);
    const QUuid card = QUuid::createUuid();
    ASSERT_TRUE(presenter.showStatus(card, QUuid::createUuid(), QStringLiteral("Rule Started"),
                                     QStringLiteral("Backup"), QString()));
    expectFloatingWindowAt(
        presenter.window(card),
        run_card_placement::cardOrigin(*frame, run_card_placement::cardHeightWithoutButtons, 0), focused);
}

TEST(RunCardWindowSystemTest, AToastIsOnEveryDesktopAboveAtItsRowAndLeavesTheFocusAlone) {
    test::XtermClient xterm(QStringLiteral("toast-focus"));
    const std::optional<quint32> focused = focusedXterm(xterm, QStringLiteral("toast-focus"));
    ASSERT_TRUE(focused) << "the xterm never became the active window";

    SimulatedClock clock;
    MemorySettings settings;
    X11WindowDesktops desktops;
    ActionStatusToastPresenter presenter({clock, settings, nullptr, desktops, nullptr, {}},
                                         RunCardPresenter::applicationVisibleFrame);
    const std::optional<QRect> frame = RunCardPresenter::applicationVisibleFrame();
    ASSERT_TRUE(frame);
    const ActionStatusToastEntry entry{QUuid::createUuid(),
                                       ActionStatusSpeechContent{QStringLiteral("Hello"), {}}};
    presenter.show(entry);
    expectFloatingWindowAt(
        presenter.window(entry.id),
        action_status_toast_model::toastOrigin(*frame, action_status_toast_model::speechToastSize, 0),
        focused);
}

} // namespace
} // namespace mivo
