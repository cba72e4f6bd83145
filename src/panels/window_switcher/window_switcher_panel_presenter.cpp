#include "panels/window_switcher/window_switcher_panel_presenter.h"

#include "engine/execution/elapsed_milliseconds.h"
#include "panels/window_switcher/window_switcher_metrics.h"
#include "panels/window_switcher/window_switcher_view.h"
#include "platform/clock.h"
#include "platform/keyboard_grab.h"
#include "platform/window_desktops.h"
#include "platform/window_system.h"
#include "widgets/controls/glass_surface.h"
#include "widgets/controls/rule_application_icon.h"
#include "widgets/controls/window_keyboard_hold.h"
#include "widgets/theme/app_theme_root.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>

namespace mivo {

namespace {

namespace metrics = window_switcher_metrics;

// Stored key codes of the keys the switcher reads.
constexpr quint16 kReturn = 36;
constexpr quint16 kKeypadEnter = 76;
constexpr quint16 kEscape = 53;
constexpr quint16 kLeftArrow = 123;
constexpr quint16 kRightArrow = 124;
constexpr quint16 kDownArrow = 125;
constexpr quint16 kUpArrow = 126;
constexpr quint16 kSKey = 1;
constexpr quint16 kFKey = 3;

constexpr qreal kPanelCornerRadius = 18;

quint8 queriedModifiers() {
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    quint8 bits = 0;
    if (held.testFlag(Qt::MetaModifier)) {
        bits |= KeyModifier::command;
    }
    if (held.testFlag(Qt::AltModifier)) {
        bits |= KeyModifier::option;
    }
    if (held.testFlag(Qt::ControlModifier)) {
        bits |= KeyModifier::control;
    }
    if (held.testFlag(Qt::ShiftModifier)) {
        bits |= KeyModifier::shift;
    }
    return bits;
}

bool isReturn(quint16 keyCode) { return keyCode == kReturn || keyCode == kKeypadEnter; }

} // namespace

WindowSwitcherPanelPresenter::WindowSwitcherPanelPresenter(Services services)
    : m_services(std::move(services))
    , m_icons(m_services.workspace != nullptr ? std::make_unique<ApplicationIconCache>(*m_services.workspace)
                                              : nullptr)
    , m_state(m_services.workspace, m_icons.get()) {}

WindowSwitcherPanelPresenter::~WindowSwitcherPanelPresenter() {
    // Nobody waits past the presenter: what still waits is answered as cancelled.
    finishCancelled();
    m_keyboard.reset();
    m_outsideWatch.reset();
}

std::optional<WindowSwitcherPanelWindow> WindowSwitcherPanelPresenter::panelWindow() const {
    if (!m_panel) {
        return std::nullopt;
    }
    return WindowSwitcherPanelWindow{quint64(m_panel->winId()), m_panel->frameGeometry()};
}

void WindowSwitcherPanelPresenter::preloadApplicationIcons(const QList<WindowSwitcherItem>& items) {
    m_state.preloadApplicationIcons(items);
}

void WindowSwitcherPanelPresenter::makePanel() {
    if (m_panel) {
        return;
    }
    auto* panel = new FloatingOverlayPanelSurface(kPanelCornerRadius);
    m_panel.reset(panel);
    m_windows.keep(panel);
    makeFloatingToolWindow(*panel, QStringLiteral("Window Switcher"), FloatingWindowFocus::accepted);
    new AppThemeRoot(*panel, m_services.themeManager, m_services.settings);
    QPointer<WindowSwitcherPanelPresenter> self(this);
    WindowSwitcherCallbacks callbacks;
    callbacks.select = [self](qsizetype index) {
        if (self) {
            self->select(index);
        }
    };
    callbacks.beginSearch = [self] {
        if (self) {
            self->beginSearch();
        }
    };
    callbacks.endSearch = [self] {
        if (self) {
            self->endSearch();
        }
    };
    callbacks.cancel = [self] {
        if (self) {
            self->finishCancelled();
        }
    };
    m_view = new WindowSwitcherView(m_state, std::move(callbacks));
    panel->setContent(m_view);
    m_view->installEventFilter(this);
    m_view->searchField()->installEventFilter(this);
    moveWindowByDraggingBackground(*panel);
    panel->resize(metrics::panelSize(0, WindowSwitcherPresentationLayout::vertical));
    // The native window now, so that the first showing makes none.
    panel->winId();
}

QCoro::Task<WindowSwitcherPresentationResult>
WindowSwitcherPanelPresenter::choose(QList<WindowSwitcherItem> items, WindowSwitcherInteractionMode mode,
                                     WindowSwitcherPresentationLayout layout, bool initiallySkipsFirstItem,
                                     std::chrono::nanoseconds requestedAt, CancellationToken cancellation) {
    if (cancellation.isCancelled()) {
        co_return WindowSwitcherPresentationResult{WindowSwitcherPresentationResult::Kind::cancelled,
                                                   std::nullopt, makePresentationContext()};
    }
    auto request = std::make_shared<Request>();
    request->id = QUuid::createUuid();
    present(request, mode, requestedAt, items, layout, initiallySkipsFirstItem);
    if (!request->answered.isSet() && cancellation.canBeCancelled()) {
        // Withdrawn on a later turn: the token may fire from inside anything.
        QPointer<WindowSwitcherPanelPresenter> self(this);
        request->cancellation = cancellation.onCancel([self, id = request->id] {
            if (self) {
                QMetaObject::invokeMethod(
                    self.data(),
                    [self, id] {
                        if (self) {
                            self->cancelRequest(id);
                        }
                    },
                    Qt::QueuedConnection);
            }
        });
    }
    co_await request->answered.wait();
    co_return *request->result;
}

void WindowSwitcherPanelPresenter::present(const std::shared_ptr<Request>& request,
                                           const WindowSwitcherInteractionMode& mode,
                                           std::chrono::nanoseconds requestedAt,
                                           const QList<WindowSwitcherItem>& items,
                                           WindowSwitcherPresentationLayout layout,
                                           bool initiallySkipsFirstItem) {
    const bool alreadyUp = !m_requests.isEmpty();
    m_requests.append(request);
    if (alreadyUp) {
        // The request joins the presentation that is up; the same hotkey again steps.
        m_panel->raise();
        if (isHeld() && mode.kind == WindowSwitcherInteractionMode::Kind::hold &&
            mode.triggerKeyCode == m_mode.triggerKeyCode && mode.holdModifiers == m_mode.holdModifiers) {
            moveHighlight(mode.startsPrevious ? -1 : 1);
        }
        return;
    }

    m_presentationRequestedAt = requestedAt;
    m_mode = mode;
    const bool held = isHeld();
    m_searchShortcut = held && mode.triggerKeyCode == kSKey
                           ? WindowSwitcherSearchShortcut{kFKey, QStringLiteral("F")}
                           : WindowSwitcherSearchShortcut{};
    const qsizetype count = items.size();
    std::optional<qsizetype> highlight;
    if (count > 0) {
        highlight = 0;
        if (held && mode.startsPrevious) {
            highlight = count - 1;
        } else if (held && initiallySkipsFirstItem && count >= 2) {
            highlight = 1;
        }
    }
    m_state.items = items;
    m_state.mode = mode;
    m_state.layout = layout;
    m_state.highlightedIndex = highlight;
    m_state.isSearching = false;
    m_state.searchQuery.clear();
    m_state.searchShortcutDisplay = m_searchShortcut.display;
    ++m_state.presentationGeneration;
    m_state.usedSearch = false;
    m_state.publish();
    m_isShiftDown = (heldModifiers() & KeyModifier::shift) != 0;
    m_keyRepeats.clear();
    m_picksOnceKeyIsUp = false;
    m_keyUpCheck = {};

    makePanel();
    placePanel(metrics::panelSize(count, layout));
    // A hidden window was withdrawn, which drops its desktop: it is set again before every map.
    m_services.desktops.prepareFloatingWindow(quint64(m_panel->winId()));
    m_activeAtShowing = m_services.windows != nullptr ? m_services.windows->activeWindow() : std::nullopt;
    m_panelWasActive = false;
    m_panel->show();
    m_panel->raise();
    m_panelOrderedFrontAt = m_services.clock.continuousNow();
    watchOutside();

    holdKeyboard();
}

void WindowSwitcherPanelPresenter::holdKeyboard() {
    m_keyboard = std::make_unique<RetriedKeyboardHold>(m_services.keyboard, m_services.clock, *m_view);
    m_keyboard->start([this](bool granted) { onKeyboardSettled(granted); });
}

void WindowSwitcherPanelPresenter::onKeyboardSettled(bool granted) {
    if (!isPresenting()) {
        return;
    }
    const bool held = isHeld();
    if (granted) {
        const quint8 mask = m_mode.holdModifiers.rawValue();
        if (held && (heldModifiers() & mask) != mask) {
            // Let go before the panel showed: the first highlight is the pick, once it is up.
            QPointer<WindowSwitcherPanelPresenter> self(this);
            QMetaObject::invokeMethod(
                this,
                [self] {
                    if (self && self->isPresenting()) {
                        self->selectHighlighted();
                    }
                },
                Qt::QueuedConnection);
        }
    } else if (held) {
        finish({WindowSwitcherPresentationResult::Kind::inputUnavailable, std::nullopt, {}});
    } else {
        // Keys come to the panel as the active window instead.
        m_panel->activateWindow();
        m_view->setFocus(Qt::OtherFocusReason);
    }
}

void WindowSwitcherPanelPresenter::placePanel(QSize size) {
    const QRect frame = m_services.visibleFrame ? m_services.visibleFrame().value_or(QRect()) : QRect();
    // Centred across, its middle a tenth of the visible height above the frame's middle.
    const qreal centreX = frame.x() + frame.width() / 2.0;
    const qreal centreY = frame.y() + frame.height() / 2.0 - frame.height() * 0.1;
    const QPoint origin(int(std::lround(centreX - size.width() / 2.0)),
                        int(std::lround(centreY - size.height() / 2.0)));
    const QRect geometry(origin, size);
    if (m_panel->geometry() != geometry) {
        m_panel->setGeometry(geometry);
    }
}

void WindowSwitcherPanelPresenter::watchOutside() {
    if (OutsidePressWatch* presses = m_services.outsidePresses) {
        QPointer<WindowSwitcherPanelPresenter> self(this);
        m_outsideWatch = presses->watch(*m_panel, [self] {
            if (self && self->isPresenting()) {
                self->scheduleFinishCancelled();
            }
        });
    }
    if (WindowSystem* windows = m_services.windows) {
        m_activeWindowWatch = connect(windows, &WindowSystem::activeWindowChanged, this,
                                      &WindowSwitcherPanelPresenter::onActiveWindowChanged);
    }
}

void WindowSwitcherPanelPresenter::onActiveWindowChanged() {
    if (!isPresenting()) {
        return;
    }
    const std::optional<quint64> active = m_services.windows->activeWindow();
    if (!active) {
        // No window: the window manager is handing the focus over.
        return;
    }
    if (*active == quint64(m_panel->winId())) {
        m_panelWasActive = true;
        return;
    }
    if (!m_panelWasActive && active == m_activeAtShowing) {
        // The focus went back where it was when the panel showed, before the panel had it.
        return;
    }
    scheduleFinishCancelled();
}

bool WindowSwitcherPanelPresenter::eventFilter(QObject* watched, QEvent* event) {
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && isPresenting() &&
        (watched == m_view || (m_view != nullptr && watched == m_view->searchField()))) {
        return handleKey(static_cast<const QKeyEvent&>(*event));
    }
    return QObject::eventFilter(watched, event);
}

bool WindowSwitcherPanelPresenter::handleKey(const QKeyEvent& event) {
    if (m_keyRepeats.isCarriedOver(event)) {
        // The hotkey's own key, held since before the panel had the keyboard.
        return true;
    }
    if (m_picksOnceKeyIsUp && event.type() == QEvent::KeyRelease && !m_keyRepeats.holdsCarriedOverKey()) {
        // The hotkey's key let go, unless this is a repeat's release, whose press (of the same
        // X time) may still be on its way: looked at again a while before the next repeat could
        // come.
        m_keyUpCheck = m_services.clock.startTimer(kRepeatPressWait, [this] {
            if (m_picksOnceKeyIsUp && !m_keyRepeats.holdsCarriedOverKey() && isPresenting()) {
                m_picksOnceKeyIsUp = false;
                selectHighlighted();
            }
        });
        return true;
    }
    const std::optional<GrabbedKeyEvent> read = KeyboardGrab::readKeyEvent(event);
    if (!read) {
        return false;
    }
    if (read->isModifierKey) {
        if (!isHeld()) {
            return false;
        }
        const quint8 mask = m_mode.holdModifiers.rawValue();
        if ((read->modifiersAfter & mask) != mask) {
            if (m_keyRepeats.holdsCarriedOverKey()) {
                // The hotkey's key is still held: picked now, the window picked would get its
                // repeats as presses. The pick waits for its release.
                m_picksOnceKeyIsUp = true;
            } else {
                selectHighlighted();
            }
        } else {
            m_picksOnceKeyIsUp = false;
            const bool shift = (read->modifiersAfter & KeyModifier::shift) != 0;
            // Only a new press steps back: neither a held Shift nor its release moves.
            if (shift && !m_isShiftDown) {
                moveHighlight(-1);
            }
            m_isShiftDown = shift;
        }
        return true;
    }
    // Releases, and keys the table has no code for, go to the search field while it is open.
    if (!read->isPress || !read->key) {
        return !m_state.isSearching;
    }
    const quint16 keyCode = read->key->keyCode;
    if (m_state.isSearching) {
        if (handleArrowKey(keyCode)) {
            return true;
        }
        if (isReturn(keyCode)) {
            selectHighlighted();
            return true;
        }
        return false;
    }
    if (keyCode == m_searchShortcut.keyCode) {
        beginSearch();
    } else if (keyCode == kEscape) {
        finishCancelled();
    } else if (handleArrowKey(keyCode)) {
    } else if (isHeld()) {
        if (keyCode == m_mode.triggerKeyCode) {
            moveHighlight((read->key->modifiers & KeyModifier::shift) != 0 ? -1 : 1);
        }
    } else if (isReturn(keyCode)) {
        selectHighlighted();
    }
    // Every other key stops here too: the panel holds the keyboard.
    return true;
}

bool WindowSwitcherPanelPresenter::handleArrowKey(quint16 keyCode) {
    const bool vertical = m_state.layout == WindowSwitcherPresentationLayout::vertical;
    switch (keyCode) {
    case kUpArrow:
        vertical ? moveHighlight(-1) : moveHighlightByRow(true);
        return true;
    case kDownArrow:
        vertical ? moveHighlight(1) : moveHighlightByRow(false);
        return true;
    case kLeftArrow:
        if (vertical) {
            return false;
        }
        moveHighlight(-1);
        return true;
    case kRightArrow:
        if (vertical) {
            return false;
        }
        moveHighlight(1);
        return true;
    default:
        return false;
    }
}

void WindowSwitcherPanelPresenter::moveHighlight(int step) {
    const std::optional<qsizetype> target =
        steppedHighlight(m_state.highlightedIndex, step, m_state.filteredItems().size());
    if (target && target != m_state.highlightedIndex) {
        m_state.highlightedIndex = target;
        m_state.publish();
    }
}

void WindowSwitcherPanelPresenter::moveHighlightByRow(bool upwards) {
    const std::optional<qsizetype> target = rowSteppedHighlight(
        m_state.highlightedIndex, upwards, m_state.filteredItems().size(), metrics::gridColumns);
    if (target && target != m_state.highlightedIndex) {
        m_state.highlightedIndex = target;
        m_state.publish();
    }
}

void WindowSwitcherPanelPresenter::beginSearch() {
    if (m_state.isSearching || !isPresenting()) {
        return;
    }
    // From now on the switcher stays up until Return, a click or Escape.
    m_mode = WindowSwitcherInteractionMode{};
    m_state.mode = m_mode;
    m_state.usedSearch = true;
    m_state.isSearching = true;
    m_state.publish();
    if (m_keyboard) {
        m_keyboard->routeKeysTo(*m_view->searchField());
    }
}

void WindowSwitcherPanelPresenter::endSearch() {
    if (!m_state.isSearching) {
        return;
    }
    m_state.endSearch();
    if (m_keyboard) {
        m_keyboard->routeKeysTo(*m_view);
    }
}

void WindowSwitcherPanelPresenter::selectHighlighted() {
    if (m_state.highlightedIndex) {
        select(*m_state.highlightedIndex);
    }
}

void WindowSwitcherPanelPresenter::select(qsizetype index) {
    const QList<WindowSwitcherItem> filtered = m_state.filteredItems();
    if (index < 0 || index >= filtered.size()) {
        return;
    }
    finish({WindowSwitcherPresentationResult::Kind::selected, filtered[index], makePresentationContext()});
}

void WindowSwitcherPanelPresenter::finishCancelled() {
    finish({WindowSwitcherPresentationResult::Kind::cancelled, std::nullopt, makePresentationContext()});
}

void WindowSwitcherPanelPresenter::scheduleFinishCancelled() {
    QPointer<WindowSwitcherPanelPresenter> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self) {
                self->finishCancelled();
            }
        },
        Qt::QueuedConnection);
}

void WindowSwitcherPanelPresenter::finish(const WindowSwitcherPresentationResult& result) {
    if (m_requests.isEmpty()) {
        return;
    }
    const QList<std::shared_ptr<Request>> answered = std::exchange(m_requests, {});
    dismissPanel();
    for (const std::shared_ptr<Request>& request : answered) {
        request->result = result;
        request->cancellation.reset();
        request->answered.set();
    }
}

void WindowSwitcherPanelPresenter::cancelRequest(const QUuid& id) {
    const auto found =
        std::find_if(m_requests.begin(), m_requests.end(),
                     [&id](const std::shared_ptr<Request>& request) { return request->id == id; });
    if (found == m_requests.end()) {
        return;
    }
    const std::shared_ptr<Request> request = *found;
    m_requests.erase(found);
    if (m_requests.isEmpty()) {
        dismissPanel();
    }
    request->result = {WindowSwitcherPresentationResult::Kind::cancelled, std::nullopt,
                       makePresentationContext()};
    request->cancellation.reset();
    request->answered.set();
}

void WindowSwitcherPanelPresenter::dismissPanel() {
    // The keyboard goes back before the window is unmapped.
    m_keyboard.reset();
    if (m_panel) {
        m_panel->hide();
        if (QWidget* focus = m_panel->focusWidget()) {
            focus->clearFocus();
        }
    }
    m_outsideWatch.reset();
    disconnect(m_activeWindowWatch);
    m_state.reset();
    m_presentationRequestedAt.reset();
    m_panelOrderedFrontAt.reset();
}

WindowSwitcherPresentationContext WindowSwitcherPanelPresenter::makePresentationContext() const {
    WindowSwitcherPresentationContext context;
    context.interactionMode = m_mode.text();
    context.usedSearch = m_state.usedSearch;
    if (m_presentationRequestedAt && m_panelOrderedFrontAt) {
        context.panelPreparationDurationMilliseconds =
            elapsedMilliseconds(*m_presentationRequestedAt, *m_panelOrderedFrontAt);
    }
    if (m_panelOrderedFrontAt) {
        context.interactionDurationMilliseconds =
            elapsedMilliseconds(*m_panelOrderedFrontAt, m_services.clock.continuousNow());
    }
    return context;
}

quint8 WindowSwitcherPanelPresenter::heldModifiers() const {
    return m_services.heldModifiers ? m_services.heldModifiers() : queriedModifiers();
}

} // namespace mivo
