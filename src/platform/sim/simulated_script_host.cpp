#include "platform/sim/simulated_script_host.h"

#include "platform/rule_coded_error.h"

namespace mivo {

QCoro::Task<std::optional<QString>> SimulatedScriptHost::listShortcuts(CancellationToken token) {
    ++m_listings;
    if (!m_supported) {
        co_return std::nullopt;
    }
    // Taken now: a listing reports what the tool printed when it ran.
    const bool fails = m_fails;
    const QString output = m_output;
    if (m_duration > Clock::Duration::zero()) {
        try {
            co_await m_clock.sleep(m_duration, token);
        } catch (const CancellationError&) {
            co_return std::nullopt;
        }
    }
    if (fails) {
        co_return std::nullopt;
    }
    co_return output;
}

QCoro::Task<void> SimulatedScriptHost::importShortcut(const QString& filePath) {
    m_imported.append(filePath);
    co_return;
}

} // namespace mivo
