#include "widgets/controls/window_keyboard_hold.h"

#include <QKeyEvent>
#include <QWindow>
#include <utility>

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

RetriedKeyboardHold::RetriedKeyboardHold(KeyboardGrab& grab, Clock& clock, QWidget& overlay)
    : m_grab(grab)
    , m_clock(clock)
    , m_overlay(&overlay)
    , m_receiver(&overlay) {}

void RetriedKeyboardHold::start(std::function<void(bool granted)> settled) {
    m_retry.stop();
    m_attempts = 0;
    m_settled = std::move(settled);
    ask();
}

void RetriedKeyboardHold::routeKeysTo(QWidget& widget) {
    m_receiver = &widget;
    if (m_hold) {
        m_hold->routeKeysTo(widget);
    }
}

void RetriedKeyboardHold::ask() {
    ++m_attempts;
    const bool lastTry = m_attempts >= kAttempts || !m_overlay;
    m_hold.reset();
    if (m_overlay) {
        m_hold = std::make_unique<WindowKeyboardHold>(
            m_grab, *m_overlay, lastTry ? KeyboardGrab::Refusal::logged : KeyboardGrab::Refusal::quiet);
        if (m_receiver && m_receiver != m_overlay) {
            m_hold->routeKeysTo(*m_receiver);
        }
    }
    const bool granted = isGranted();
    if (!granted && !lastTry) {
        m_retry = m_clock.startTimer(kInterval, [this] { ask(); });
        return;
    }
    // Taken out first: the call may destroy this hold.
    const std::function<void(bool)> settled = std::exchange(m_settled, nullptr);
    if (settled) {
        settled(granted);
    }
}

bool CarriedOverKeyRepeats::isCarriedOver(const QKeyEvent& event) {
    const quint32 key = event.nativeScanCode();
    if (key == 0) {
        // Not from X (X key codes start at 8): sent by the program itself.
        return false;
    }
    if (event.type() == QEvent::KeyRelease) {
        // Whether it was the user's release shows with the next press.
        m_releasedAt.insert(key, event.timestamp());
        m_carriedDown.remove(key);
        return false;
    }
    if (event.type() != QEvent::KeyPress) {
        return false;
    }
    const auto released = m_releasedAt.constFind(key);
    if (released != m_releasedAt.cend() && *released == event.timestamp()) {
        if (m_pressedHere.contains(key)) {
            return false;
        }
        m_carriedDown.insert(key);
        return true;
    }
    m_pressedHere.insert(key);
    return false;
}

} // namespace mivo
