#include "platform/sim/simulated_input_injector.h"

namespace mivo {

QCoro::Task<void> SimulatedInputInjector::typeText(QString text) {
    if (m_failure) {
        throw InputInjectionError(*m_failure);
    }
    m_typed.append(text);
    co_return;
}

QCoro::Task<void> SimulatedInputInjector::pressKey(quint16 keyCode, int times) {
    if (m_failure) {
        throw InputInjectionError(*m_failure);
    }
    for (int press = 0; press < times; ++press) {
        m_pressed.append(keyCode);
    }
    co_return;
}

} // namespace mivo
