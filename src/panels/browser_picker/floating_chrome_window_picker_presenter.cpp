#include "panels/browser_picker/floating_chrome_window_picker_presenter.h"

#include "panels/browser_picker/chrome_window_picker_view.h"
#include "platform/keyboard_grab.h"
#include "platform/settings.h"
#include "platform/window_desktops.h"
#include "platform/window_system.h"
#include "widgets/controls/glass_surface.h"
#include "widgets/controls/window_keyboard_hold.h"
#include "widgets/theme/app_theme_root.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace mivo {

namespace {

constexpr qreal panelCornerRadius = 18;

// Stored key codes of the keys the picker reads.
namespace keys {
constexpr quint16 w = 13;
constexpr quint16 r = 15;
constexpr quint16 t = 17;
constexpr quint16 returnKey = 36;
constexpr quint16 n = 45;
constexpr quint16 space = 49;
constexpr quint16 escape = 53;
constexpr quint16 enter = 76;
constexpr quint16 down = 125;
constexpr quint16 up = 126;
} // namespace keys

bool isPlaceholderID(const QString& id) {
    return id.startsWith(QLatin1String("loading-window-")) || id.startsWith(QLatin1String("loading-tab-"));
}

} // namespace

FloatingChromeWindowPickerPresenter::FloatingChromeWindowPickerPresenter(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_state(m_services.settings.boolValue(kShowsTabsKey, false)) {}

FloatingChromeWindowPickerPresenter::~FloatingChromeWindowPickerPresenter() { finish(std::nullopt); }

bool FloatingChromeWindowPickerPresenter::holdsKeyboard() const { return m_hold && m_hold->isGranted(); }

QCoro::Task<std::optional<ChromeWindowPickerSelection>>
FloatingChromeWindowPickerPresenter::choose(QList<ChromeWindowSnapshot> windows,
                                            QList<ChromeTabSnapshot> tabs, BrowserWindowPickerBackend browser,
                                            CancellationToken token) {
    if (m_request) {
        // The picker already up is left alone.
        co_return std::nullopt;
    }
    const auto request = std::make_shared<Request>();
    m_request = request;
    present(std::move(windows), std::move(tabs), browser);
    // Registered after the panel is up: a token that has fired already closes it at once.
    const QPointer<FloatingChromeWindowPickerPresenter> self(this);
    const CancellationRegistration cancelling = token.onCancel([self, request] {
        if (self && self->m_request == request) {
            self->finish(std::nullopt);
        }
    });
    CoroutineWaitAwaiter<Request> waiting(request, {});
    co_await waiting;
    co_return request->result;
}

void FloatingChromeWindowPickerPresenter::present(QList<ChromeWindowSnapshot> windows,
                                                  QList<ChromeTabSnapshot> tabs,
                                                  BrowserWindowPickerBackend browser) {
    m_requestScope = std::make_unique<CancellationSource>();
    m_state.windows = std::move(windows);
    m_state.browser = browser;
    m_state.preloadedTabs = std::move(tabs);
    m_state.tabs.clear();
    m_state.highlightedTabID.reset();
    m_state.loadingWindowIDs.clear();
    if (m_state.isShowingTabs) {
        for (const ChromeWindowSnapshot& window : std::as_const(m_state.windows)) {
            m_state.loadingWindowIDs.insert(window.id);
        }
    }
    m_state.highlightedID = m_state.defaultHighlightedWindowID();
    m_state.notifyChanged();

    auto* panel = new FloatingOverlayPanelSurface(panelCornerRadius);
    m_panel.reset(panel);
    m_keeper.keep(panel);
    makeFloatingToolWindow(*panel, QStringLiteral("Browser Windows"), FloatingWindowFocus::accepted);
    new AppThemeRoot(*panel, m_services.themeManager, m_services.settings);
    const QPointer<FloatingChromeWindowPickerPresenter> self(this);
    ChromeWindowPickerActions actions;
    actions.select = [self](const ChromeWindowPickerSelection& selection) {
        if (self) {
            self->select(selection);
        }
    };
    actions.cancel = [self] {
        if (self) {
            self->finish(std::nullopt);
        }
    };
    auto* view = new ChromeWindowPickerView(m_state, std::move(actions), m_services.favicons,
                                            m_services.settings, m_services.themeManager);
    m_view = view;
    moveWindowByDraggingBackground(*view);
    panel->setContent(view);

    using namespace chrome_window_picker_metrics;
    const QSize size(panelWidth, panelHeight(m_state.rowCount()));
    const QRect frame = m_services.visibleFrame ? m_services.visibleFrame() : QRect();
    // Centred across, its centre a tenth of the visible height above the middle.
    const QPointF centre = QRectF(frame).center();
    const QPoint origin(int(std::lround(centre.x() - size.width() * 0.5)),
                        int(std::lround(centre.y() - frame.height() * 0.1 - size.height() * 0.5)));
    panel->setGeometry(QRect(origin, size));
    m_services.desktops.prepareFloatingWindow(quint64(panel->winId()));
    panel->show();

    if (m_state.isShowingTabs) {
        loadTabs(m_state.windows);
    }
    m_keyRepeats.clear();
    m_hold = std::make_unique<RetriedKeyboardHold>(m_services.keyboardGrab, m_services.browser.clock, *panel);
    m_hold->start([this](bool granted) {
        if (!granted && m_panel && m_view) {
            // Without the grab the panel reads keys as the active window.
            m_panel->activateWindow();
            m_panel->raise();
            m_view->setFocus(Qt::ActiveWindowFocusReason);
        }
    });
    qApp->installEventFilter(this);
    if (OutsidePressWatch* presses = m_services.outsidePresses) {
        // Answered on a later turn, once the press at hand has been reported.
        m_outsideWatch = presses->watch(*panel, [self, request = m_request] {
            if (!self) {
                return;
            }
            QMetaObject::invokeMethod(
                self.data(),
                [self, request] {
                    if (self && self->m_request == request) {
                        self->finish(std::nullopt);
                    }
                },
                Qt::QueuedConnection);
        });
    }
    m_activeAtShowing = m_services.browser.windows.activeWindow();
    m_panelWasActive = false;
    m_activeWindowWatch =
        connect(&m_services.browser.windows, &WindowSystem::activeWindowChanged, this, [this] {
            const std::optional<quint64> active = m_services.browser.windows.activeWindow();
            if (!active) {
                // No window: the window manager is handing the focus over.
                return;
            }
            if (m_panel && *active == quint64(m_panel->winId())) {
                m_panelWasActive = true;
                return;
            }
            if (!m_panelWasActive && active == m_activeAtShowing) {
                // The focus went back where it was when the panel showed, before the panel had it.
                return;
            }
            dismissUnlessCreating();
        });
}

void FloatingChromeWindowPickerPresenter::finish(std::optional<ChromeWindowPickerSelection> selection) {
    m_itemCreationID.reset();
    m_isCreatingItem = false;
    const std::shared_ptr<Request> request = std::exchange(m_request, {});
    // The tasks find the request over when they resume.
    cancelTask(m_tabsLoad);
    cancelTask(m_snapshotRefresh);
    cancelTask(m_itemCreation);
    cancelTask(m_requestScope);
    // Everything the panel held goes before the caller resumes: it may ask again at once.
    m_hold.reset();
    m_outsideWatch.reset();
    qApp->removeEventFilter(this);
    disconnect(m_activeWindowWatch);
    m_view = nullptr;
    m_panel.reset();
    if (request) {
        request->result = std::move(selection);
        request->done = true;
        request->waitList.wakeAll();
    }
}

void FloatingChromeWindowPickerPresenter::dismissUnlessCreating() {
    if (!m_isCreatingItem) {
        finish(std::nullopt);
    }
}

void FloatingChromeWindowPickerPresenter::resizePanel() {
    if (!m_panel) {
        return;
    }
    using namespace chrome_window_picker_metrics;
    const QRect frame = m_panel->geometry();
    // The top edge stays.
    m_panel->setGeometry(frame.x(), frame.y(), panelWidth, panelHeight(m_state.rowCount()));
}

bool FloatingChromeWindowPickerPresenter::eventFilter(QObject* watched, QEvent* event) {
    if (!m_panel || !watched->isWidgetType()) {
        return false;
    }
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::KeyPress:
        if (widget->window() == m_panel.get()) {
            // Every key stops at the panel; the picker's own keys act, unless the hotkey's key
            // repeats.
            if (!m_keyRepeats.isCarriedOver(*static_cast<QKeyEvent*>(event))) {
                handleKey(*static_cast<QKeyEvent*>(event));
            }
            return true;
        }
        return false;
    case QEvent::KeyRelease:
        if (widget->window() == m_panel.get()) {
            m_keyRepeats.isCarriedOver(*static_cast<QKeyEvent*>(event));
        }
        return false;
    case QEvent::MouseButtonPress:
        // A click in another of our windows ends the request; the click itself goes on.
        if (widget->window() != m_panel.get() &&
            !(widget->window()->windowFlags() & Qt::WindowTransparentForInput)) {
            finish(std::nullopt);
        }
        return false;
    case QEvent::Close:
        if (widget == m_panel.get()) {
            finish(std::nullopt);
        }
        return false;
    default:
        return false;
    }
}

bool FloatingChromeWindowPickerPresenter::handleKey(const QKeyEvent& event) {
    const std::optional<GrabbedKeyEvent> read = KeyboardGrab::readKeyEvent(event);
    if (!read || !read->isPress || !read->key) {
        return false;
    }
    const quint16 code = read->key->keyCode;
    const quint8 modifiers = read->key->modifiers;
    const bool control = (modifiers & KeyModifier::control) != 0;
    const bool shift = (modifiers & KeyModifier::shift) != 0;
    // With the grab every key comes here wherever the focus was; without it the panel is the
    // active window, and only the plain combinations count.
    const bool grabbed = holdsKeyboard();
    const bool controlAlone = modifiers == KeyModifier::control;
    const bool command = grabbed ? control : controlAlone;
    const QPointer<FloatingChromeWindowPickerPresenter> self(this);
    switch (code) {
    case keys::down:
        moveHighlight(+1);
        return true;
    case keys::up:
        moveHighlight(-1);
        return true;
    case keys::returnKey:
    case keys::enter:
        selectHighlighted();
        return true;
    case keys::escape:
        finish(std::nullopt);
        return true;
    case keys::space:
        if (grabbed ? !control : modifiers == 0) {
            toggleTabs();
            return true;
        }
        return false;
    case keys::w:
        if (command) {
            [[maybe_unused]] auto running = closeHighlighted();
            return true;
        }
        return false;
    case keys::r:
        if (command) {
            [[maybe_unused]] auto running = reloadHighlighted();
            return true;
        }
        return false;
    case keys::t:
        if (command) {
            beginItemCreation(Creation::tab);
            return true;
        }
        return false;
    case keys::n:
        if (control && shift) {
            beginItemCreation(Creation::privateWindow);
            return true;
        }
        if (grabbed ? control : controlAlone) {
            beginItemCreation(Creation::window);
            return true;
        }
        return false;
    default:
        return false;
    }
}

void FloatingChromeWindowPickerPresenter::moveHighlight(int delta) {
    const bool tabs = m_state.isShowingTabs;
    QStringList ids;
    if (tabs) {
        for (const ChromeTabSnapshot& tab : std::as_const(m_state.tabs)) {
            ids.append(tab.id);
        }
    } else {
        for (const ChromeWindowSnapshot& window : std::as_const(m_state.windows)) {
            ids.append(window.id);
        }
    }
    if (ids.isEmpty()) {
        return;
    }
    std::optional<QString>& highlight = tabs ? m_state.highlightedTabID : m_state.highlightedID;
    std::optional<qsizetype>& navigation = tabs ? m_state.tabNavigationIndex : m_state.windowNavigationIndex;
    const qsizetype count = ids.size();
    if (!highlight) {
        const qsizetype start = std::clamp<qsizetype>(navigation.value_or(0), 0, count);
        const qsizetype position = delta < 0 ? std::max<qsizetype>(start - 1, 0) : std::min(start, count - 1);
        highlight = ids[position];
        navigation.reset();
    } else {
        const qsizetype position = ids.indexOf(*highlight);
        if (position < 0) {
            return;
        }
        highlight = ids[(position + delta + count) % count];
    }
    m_state.notifyChanged();
}

void FloatingChromeWindowPickerPresenter::selectHighlighted() {
    if (m_state.isShowingTabs && m_state.highlightedTabID) {
        for (const ChromeTabSnapshot& tab : std::as_const(m_state.tabs)) {
            if (tab.id == *m_state.highlightedTabID) {
                // A row still being made names no tab the browser knows.
                if (!isPlaceholderID(tab.id)) {
                    finish(ChromeWindowPickerSelection{tab.windowID, tab.index});
                }
                return;
            }
        }
    }
    if (m_state.highlightedID && !isPlaceholderID(*m_state.highlightedID)) {
        finish(ChromeWindowPickerSelection{*m_state.highlightedID, std::nullopt});
    }
}

void FloatingChromeWindowPickerPresenter::select(const ChromeWindowPickerSelection& selection) {
    if (isPresenting() && !isPlaceholderID(selection.windowID)) {
        finish(selection);
    }
}

void FloatingChromeWindowPickerPresenter::toggleTabs() {
    if (m_state.isShowingTabs) {
        hideTabs();
    } else {
        showTabs();
    }
}

void FloatingChromeWindowPickerPresenter::hideTabs() {
    m_state.isShowingTabs = false;
    m_state.tabs.clear();
    m_state.highlightedTabID.reset();
    m_state.highlightedID = m_state.defaultHighlightedWindowID();
    m_state.notifyChanged();
    m_services.settings.setValue(kShowsTabsKey, false);
    resizePanel();
}

void FloatingChromeWindowPickerPresenter::showTabs() {
    if (m_state.isShowingTabs) {
        return;
    }
    if (m_state.preloadedTabs.isEmpty() && m_state.loadingWindowIDs.isEmpty()) {
        for (const ChromeWindowSnapshot& window : std::as_const(m_state.windows)) {
            m_state.loadingWindowIDs.insert(window.id);
        }
        loadTabs(m_state.windows);
    }
    m_state.tabs = m_state.preloadedTabs;
    m_state.highlightedTabID = m_state.defaultHighlightedTabID(m_state.tabs);
    if (!m_state.highlightedTabID && m_state.loadingWindowIDs.isEmpty() && !m_state.tabs.isEmpty()) {
        m_state.highlightedTabID = m_state.tabs.first().id;
    }
    m_state.isShowingTabs = true;
    m_state.notifyChanged();
    m_services.settings.setValue(kShowsTabsKey, true);
    resizePanel();
}

} // namespace mivo
