#include "platform/sim/simulated_input_injector.h"

namespace mivo {

QCoro::Task<void> SimulatedInputInjector::typeText(QString text) {
    if (m_failure) {
        throw InputInjectionError(*m_failure);
    }
    m_typed.append(text);
    co_return;
}

} // namespace mivo
