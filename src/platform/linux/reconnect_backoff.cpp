#include "platform/linux/reconnect_backoff.h"

#include <algorithm>

namespace mivo {

ReconnectBackoff::Retry ReconnectBackoff::failed() {
    const Retry retry{m_next, !m_failing};
    m_failing = true;
    m_next = std::min(m_next * 2, longestDelay);
    return retry;
}

void ReconnectBackoff::connected() {
    m_failing = false;
    m_next = firstDelay;
}

} // namespace mivo
