#include "ui/screen_selection/screen_selection_keyboard_hold.h"

#include "platform/keyboard_grab.h"

#include <QWindow>

namespace mivo {

ScreenSelectionKeyboardHold::ScreenSelectionKeyboardHold(KeyboardGrab& grab, QWidget& overlay)
    : m_grab(grab)
    , m_overlay(&overlay)
    , m_window(overlay.windowHandle()) {
    if (m_window) {
        m_granted = m_grab.grab(*m_window);
    }
    overlay.grabKeyboard();
}

ScreenSelectionKeyboardHold::~ScreenSelectionKeyboardHold() {
    if (m_overlay) {
        m_overlay->releaseKeyboard();
    }
    if (m_window) {
        // Also after a refused grab: the widget's grab above may have taken the window
        // system's keyboard since.
        m_grab.release(*m_window);
    }
}

} // namespace mivo
