#pragma once

#include "actions/windows/window_switcher_presenter.h"
#include "panels/window_switcher/window_switcher_state.h"
#include "platform/async_event.h"
#include "platform/clock.h"
#include "widgets/controls/floating_tool_window.h"
#include "widgets/controls/outside_press_watch.h"
#include "widgets/controls/window_keyboard_hold.h"

#include <QMetaObject>
#include <QObject>
#include <QUuid>
#include <functional>
#include <memory>

class QKeyEvent;

namespace mivo {

class ApplicationIconCache;
class Clock;
class FloatingOverlayPanelSurface;
class KeyboardGrab;
class Settings;
class ThemeManager;
class WindowDesktops;
class WindowSwitcherView;
class WindowSystem;
class Workspace;

/// The window switcher: one floating panel, made once and reused, that lists windows and
/// answers the pick. While it is up it holds the keyboard (keys reach it whichever window is
/// active, and no other program sees them), watches pointer presses outside it and the active
/// window, all given up on every way out.
///
/// Held (a hotkey's modifiers still down): the hotkey's key steps forward (back with Shift),
/// a press of Shift steps back once, and letting go of a held modifier picks. Persistent:
/// Return or Enter picks, Escape cancels. In both, the arrows move the highlight (by rows in
/// the grid), S opens the search (F when S is the hotkey's key), a click picks an item, and a
/// press elsewhere or another window becoming active cancels (the window manager's hand-over of
/// the focus, through no window and back, does not). Without the keyboard a held switcher
/// answers `inputUnavailable`; a persistent one takes the focus and reads keys as the active
/// window. The keyboard's repeats of the hotkey's key, held since before the panel had the
/// keyboard, do not step. Main thread; the services must outlive it.
class WindowSwitcherPanelPresenter final : public QObject, public WindowSwitcherPresenter {
    Q_OBJECT
public:
    /// How long a release of the hotkey's key waits for the press of a repeat of the same X time
    /// before it counts as let go: well below the 40 ms between repeats at X's default rate.
    static constexpr std::chrono::milliseconds kRepeatPressWait{25};

    struct Services {
        Clock& clock;
        Settings& settings;
        ThemeManager* themeManager;
        WindowDesktops& desktops;
        KeyboardGrab& keyboard;
        /// Presses outside the panel; none: only another window becoming active cancels.
        OutsidePressWatch* outsidePresses = nullptr;
        WindowSystem* windows = nullptr;
        /// Where application icons are found; none: the generic symbol.
        const Workspace* workspace = nullptr;
        /// The visible frame of the screen the switcher opens on; none: the zero rectangle.
        std::function<std::optional<QRect>()> visibleFrame = {};
        /// The `KeyModifier` bits held now; by default the window system's answer.
        std::function<quint8()> heldModifiers = {};
    };

    explicit WindowSwitcherPanelPresenter(Services services);
    ~WindowSwitcherPanelPresenter() override;

    std::optional<WindowSwitcherPanelWindow> panelWindow() const override;
    void preloadApplicationIcons(const QList<WindowSwitcherItem>& items) override;
    void makePanel() override;
    QCoro::Task<WindowSwitcherPresentationResult>
    choose(QList<WindowSwitcherItem> items, WindowSwitcherInteractionMode mode,
           WindowSwitcherPresentationLayout layout, bool initiallySkipsFirstItem,
           std::chrono::nanoseconds requestedAt, CancellationToken cancellation) override;

    WindowSwitcherState& state() { return m_state; }
    const WindowSwitcherState& state() const { return m_state; }
    /// The panel window and its content; none before the panel is made.
    FloatingOverlayPanelSurface* panel() const { return m_panel.get(); }
    WindowSwitcherView* view() const { return m_view; }
    /// Whether a presentation is up (some request waits for its answer).
    bool isPresenting() const { return !m_requests.isEmpty(); }
    /// The current search key.
    const WindowSwitcherSearchShortcut& searchShortcut() const { return m_searchShortcut; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Request {
        QUuid id;
        AsyncEvent answered;
        std::optional<WindowSwitcherPresentationResult> result;
        CancellationRegistration cancellation;
    };

    void present(const std::shared_ptr<Request>& request, const WindowSwitcherInteractionMode& mode,
                 std::chrono::nanoseconds requestedAt, const QList<WindowSwitcherItem>& items,
                 WindowSwitcherPresentationLayout layout, bool initiallySkipsFirstItem);
    void placePanel(QSize size);
    /// Takes the keyboard for the shown panel, asking again for half a second; then a held
    /// switcher answers `inputUnavailable` and a persistent one takes the focus.
    void holdKeyboard();
    void onKeyboardSettled(bool granted);
    void watchOutside();
    /// Cancels when another window becomes active; neither no window (the focus on its way)
    /// nor, until the panel itself was active, the window active at the showing is one.
    void onActiveWindowChanged();
    /// The answer for a key press or release that reached the panel: true when it is used up.
    bool handleKey(const QKeyEvent& event);
    bool handleArrowKey(quint16 keyCode);
    void moveHighlight(int step);
    void moveHighlightByRow(bool upwards);
    void beginSearch();
    void endSearch();
    void selectHighlighted();
    void select(qsizetype index);
    void finishCancelled();
    /// Defers a cancellation to the next turn of the event loop, after the event at hand.
    void scheduleFinishCancelled();
    void finish(const WindowSwitcherPresentationResult& result);
    void cancelRequest(const QUuid& id);
    void dismissPanel();
    WindowSwitcherPresentationContext makePresentationContext() const;
    quint8 heldModifiers() const;
    bool isHeld() const { return m_mode.kind == WindowSwitcherInteractionMode::Kind::hold; }

    Services m_services;
    std::unique_ptr<ApplicationIconCache> m_icons;
    WindowSwitcherState m_state;
    FloatingWindowKeeper m_windows;
    FloatingWindowHandle<FloatingOverlayPanelSurface> m_panel;
    WindowSwitcherView* m_view = nullptr;
    /// The waiting requests, in the order they came.
    QList<std::shared_ptr<Request>> m_requests;
    std::unique_ptr<RetriedKeyboardHold> m_keyboard;
    CarriedOverKeyRepeats m_keyRepeats;
    /// The hold's modifiers were let go while the hotkey's key still repeated: the highlighted
    /// window is picked once that key is up too.
    bool m_picksOnceKeyIsUp = false;
    /// After a release of that key: whether a repeat's press followed it.
    ClockTimer m_keyUpCheck;
    std::unique_ptr<OutsidePressWatch::Watching> m_outsideWatch;
    QMetaObject::Connection m_activeWindowWatch;
    std::optional<quint64> m_activeAtShowing;
    bool m_panelWasActive = false;
    WindowSwitcherInteractionMode m_mode;
    WindowSwitcherSearchShortcut m_searchShortcut;
    bool m_isShiftDown = false;
    std::optional<std::chrono::nanoseconds> m_presentationRequestedAt;
    std::optional<std::chrono::nanoseconds> m_panelOrderedFrontAt;
};

} // namespace mivo
