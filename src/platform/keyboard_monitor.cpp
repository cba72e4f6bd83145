#include "platform/keyboard_monitor.h"

#include <qcoro/qcorofuture.h>

namespace mivo {

bool isFunctionKeysym(quint32 keysym) {
    return (keysym >= 0xff50 && keysym <= 0xff57)     // Home, arrows, Page Up and Down, End
           || (keysym >= 0xff95 && keysym <= 0xff9c)  // the keypad's Home to End
           || (keysym >= 0xffbe && keysym <= 0xffd5); // F1 to F24
}

KeyboardMonitor::~KeyboardMonitor() = default;

QCoro::Task<bool> KeyboardMonitor::start(KeyHandler onKey, PointerHandler onPointer) {
    m_onKey = std::move(onKey);
    m_onPointer = std::move(onPointer);
    if (m_running) {
        co_return true;
    }
    if (m_watching) {
        endWatching();
    }
    const quint64 generation = ++m_generation;
    m_watching = true;
    QFuture<bool> beginning = beginWatching();
    const bool started = co_await beginning;
    if (generation != m_generation) {
        co_return false; // stopped or started anew meanwhile
    }
    if (!started) {
        stop();
        co_return false;
    }
    m_running = true;
    co_return true;
}

void KeyboardMonitor::stop() {
    ++m_generation;
    m_running = false;
    m_onKey = {};
    m_onPointer = {};
    if (std::exchange(m_watching, false)) {
        endWatching();
    }
}

void KeyboardMonitor::deliverKeyPress(const ObservedKeyPress& press) {
    if (m_running && m_onKey) {
        // A copy: the handler may stop the watch.
        const KeyHandler handler = m_onKey;
        handler(press);
    }
}

void KeyboardMonitor::deliverPointerPress(int button) {
    if (m_running && m_onPointer) {
        const PointerHandler handler = m_onPointer;
        handler(button);
    }
}

} // namespace mivo
