#include "widgets/controls/window_keyboard_hold.h"

#include <QWindow>

namespace mivo {

WindowKeyboardHold::WindowKeyboardHold(KeyboardGrab& grab, QWidget& overlay, KeyboardGrab::Refusal refusal)
    : m_grab(grab)
    , m_receiver(&overlay)
    , m_window(overlay.window()->windowHandle()) {
    if (m_window) {
        m_granted = m_grab.grab(*m_window, refusal);
    }
    overlay.grabKeyboard();
}

WindowKeyboardHold::~WindowKeyboardHold() {
    if (m_receiver) {
        m_receiver->releaseKeyboard();
    }
    if (m_window) {
        // Also after a refused grab: the widget's grab above may have taken the window
        // system's keyboard since.
        m_grab.release(*m_window);
    }
}

void WindowKeyboardHold::routeKeysTo(QWidget& widget) {
    if (m_receiver == &widget) {
        return;
    }
    if (m_receiver) {
        m_receiver->releaseKeyboard();
    }
    m_receiver = &widget;
    widget.grabKeyboard();
}

} // namespace mivo
