#pragma once

#include "platform/clock.h"
#include "platform/keyboard_grab.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>

namespace mivo {

/// Holds the whole keyboard for a shown window of ours (a screen selection overlay, a chooser
/// panel) for as long as it lives: the window system's grab (`KeyboardGrab`) keeps other
/// programs from seeing keys, and a widget's own grab routes Qt's key events to it. Destroying
/// it lets both go, whichever way the window's work ended. When the window system refuses
/// (another program holds the keyboard), only the widget's grab and its focus remain, so Esc
/// still reaches the window while it is active. Main thread.
class WindowKeyboardHold final {
public:
    /// `refusal`: whether a refusal of the window system's grab is logged (quiet for a try that
    /// another follows).
    WindowKeyboardHold(KeyboardGrab& grab, QWidget& overlay,
                       KeyboardGrab::Refusal refusal = KeyboardGrab::Refusal::logged);
    ~WindowKeyboardHold();
    WindowKeyboardHold(const WindowKeyboardHold&) = delete;
    WindowKeyboardHold& operator=(const WindowKeyboardHold&) = delete;

    /// Whether the window system granted the grab.
    bool isGranted() const { return m_granted; }

    /// Routes Qt's key events to `widget` (a widget of the same window, such as a text field
    /// that takes the typing) from now on; the window system's grab stays as it is.
    void routeKeysTo(QWidget& widget);
    /// The widget that receives the keys.
    QWidget* keyReceiver() const { return m_receiver; }

private:
    KeyboardGrab& m_grab;
    QPointer<QWidget> m_receiver;
    QPointer<QWindow> m_window;
    bool m_granted = false;
};

/// Asks for the whole keyboard for a window just shown, again and again for a short while until
/// the window system grants it: the window manager maps a new window a moment after it is shown,
/// and a hotkey's own key holds the keyboard for the window system until the hotkey lets go of it
/// (which the refused ask makes it do).
/// Between the asks the window holds what a refused `WindowKeyboardHold` holds; only the last
/// refusal is logged. Destroying it lets everything go and asks no more. Main thread.
class RetriedKeyboardHold final {
public:
    static constexpr int kAttempts = 26;
    static constexpr std::chrono::milliseconds kInterval{20};

    /// `overlay` must outlive the hold, or the hold settles as refused.
    RetriedKeyboardHold(KeyboardGrab& grab, Clock& clock, QWidget& overlay);
    RetriedKeyboardHold(const RetriedKeyboardHold&) = delete;
    RetriedKeyboardHold& operator=(const RetriedKeyboardHold&) = delete;

    /// Asks now, and every `kInterval` while refused, `kAttempts` times in all. `settled` is
    /// called once, with whether the grab was granted: within this call when the first ask
    /// settles it. It may destroy the hold.
    void start(std::function<void(bool granted)> settled);
    /// Whether the window system holds the keyboard for the window now.
    bool isGranted() const { return m_hold && m_hold->isGranted(); }
    /// Routes Qt's key events to `widget`, also after the asks still to come.
    void routeKeysTo(QWidget& widget);

private:
    void ask();

    KeyboardGrab& m_grab;
    Clock& m_clock;
    QPointer<QWidget> m_overlay;
    QPointer<QWidget> m_receiver;
    std::unique_ptr<WindowKeyboardHold> m_hold;
    ClockTimer m_retry;
    int m_attempts = 0;
    std::function<void(bool)> m_settled;
};

/// Tells the keyboard's auto-repeats of a key that was already down when a window took the keyboard
/// (the key of the hotkey that opened it, still held) from presses at the window: such repeats are
/// no press of the user's there. A key the window saw go down repeats as usual. Main thread.
///
/// X sends a repeat as a release and a press of the same time; Qt's own `isAutoRepeat` misses most
/// of them (it looks for the press in its queue when the release comes, before it is there).
class CarriedOverKeyRepeats final {
public:
    /// Whether `event`, a key press or release that reached the window, is the press of an
    /// auto-repeat of a key the window never saw go down; follows every key's presses and releases.
    /// Never for an event without an X key code.
    bool isCarriedOver(const QKeyEvent& event);
    /// Whether a key carried over is down now: it has repeated at the window and has not been let
    /// go since. Between the release and the press of one repeat it reads as up.
    bool holdsCarriedOverKey() const { return !m_carriedDown.isEmpty(); }
    /// Forgets every key: for the next showing.
    void clear() {
        m_pressedHere.clear();
        m_releasedAt.clear();
        m_carriedDown.clear();
    }

private:
    /// X key codes that went down at the window.
    QSet<quint32> m_pressedHere;
    /// The X time of each key's last release.
    QHash<quint32, quint64> m_releasedAt;
    /// Carried-over keys whose last event was a repeat's press.
    QSet<quint32> m_carriedDown;
};

} // namespace mivo
