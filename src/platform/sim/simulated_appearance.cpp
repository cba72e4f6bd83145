#include "platform/sim/simulated_appearance.h"

namespace mivo {

QString SimulatedAppearance::requestName(bool) const { return QStringLiteral("System Events AppleScript"); }

QCoro::Task<SystemRequestAnswer> SimulatedAppearance::requestDarkAppearance(bool dark, CancellationToken) {
    m_requests.append(dark);
    const SystemRequestAnswer answer = m_answer;
    if (answer.isAccepted() && m_followsRequests) {
        setDark(dark);
    }
    co_return answer;
}

} // namespace mivo
