#include "platform/sim/simulated_selected_text_reader.h"

namespace mivo {

QCoro::Task<FocusedSelection> SimulatedSelectedTextReader::readFocusedSelection(qint64 processIdentifier) {
    m_reads.append(processIdentifier);
    const auto found = m_applications.constFind(processIdentifier);
    if (found == m_applications.constEnd()) {
        co_return FocusedSelection{std::nullopt, QStringLiteral("not on the accessibility bus")};
    }
    const Entry entry = *found;
    if (entry.answerDelay > Clock::Duration::zero()) {
        co_await m_clock.sleep(entry.answerDelay);
    }
    if (!entry.text) {
        co_return FocusedSelection{std::nullopt, QStringLiteral("the focused element offers no text")};
    }
    co_return FocusedSelection{entry.text, {}};
}

} // namespace mivo
