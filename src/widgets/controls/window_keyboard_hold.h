#pragma once

#include "platform/keyboard_grab.h"

#include <QPointer>
#include <QWidget>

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

} // namespace mivo
