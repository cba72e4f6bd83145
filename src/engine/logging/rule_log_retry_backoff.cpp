#include "engine/logging/rule_log_retry_backoff.h"

#include <algorithm>

namespace mivo {

void RuleLogRetryBackoff::failed(Duration now) {
    if (m_nextAttempt) {
        m_delay = std::min(m_delay * 2, longestDelay);
    }
    m_nextAttempt = now + m_delay;
}

void RuleLogRetryBackoff::succeeded() {
    m_delay = firstDelay;
    m_nextAttempt.reset();
}

} // namespace mivo
