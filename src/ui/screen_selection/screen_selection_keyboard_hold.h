#pragma once

#include <QPointer>
#include <QWidget>

namespace mivo {

class KeyboardGrab;

/// Holds the whole keyboard for a shown overlay for as long as it lives: the window system's
/// grab (`KeyboardGrab`) keeps other programs from seeing keys, and the widget's own grab routes
/// Qt's key events to it. Destroying it lets both go, whichever way the selection ended. When the
/// window system refuses (another program holds the keyboard), only the widget's grab and its
/// focus remain, so Esc still reaches the overlay while it is active. Main thread.
class ScreenSelectionKeyboardHold final {
public:
    ScreenSelectionKeyboardHold(KeyboardGrab& grab, QWidget& overlay);
    ~ScreenSelectionKeyboardHold();
    ScreenSelectionKeyboardHold(const ScreenSelectionKeyboardHold&) = delete;
    ScreenSelectionKeyboardHold& operator=(const ScreenSelectionKeyboardHold&) = delete;

    /// Whether the window system granted the grab.
    bool isGranted() const { return m_granted; }

private:
    KeyboardGrab& m_grab;
    QPointer<QWidget> m_overlay;
    QPointer<QWindow> m_window;
    bool m_granted = false;
};

} // namespace mivo
