#include "widgets/controls/floating_panel_keyboard_hold.h"

#include "platform/keyboard_grab.h"

#include <QWindow>

namespace mivo {

FloatingPanelKeyboardHold::FloatingPanelKeyboardHold(KeyboardGrab& grab, QWidget& panel)
    : m_grab(grab)
    , m_panel(&panel)
    , m_window(panel.windowHandle()) {
    if (m_window) {
        m_granted = m_grab.grab(*m_window);
    }
    if (m_granted) {
        panel.grabKeyboard();
    }
}

FloatingPanelKeyboardHold::~FloatingPanelKeyboardHold() {
    if (m_granted && m_panel) {
        m_panel->releaseKeyboard();
    }
    if (m_window) {
        m_grab.release(*m_window);
    }
}

} // namespace mivo
