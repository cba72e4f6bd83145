#pragma once

#include <chrono>
#include <optional>

namespace mivo {

/// When the writer may try again to open a log file whose handle it lost: 1 s after the loss,
/// then after each failed attempt twice as long as before, up to a minute; a success starts
/// over. Times are the continuous clock's.
class RuleLogRetryBackoff final {
public:
    using Duration = std::chrono::nanoseconds;

    static constexpr Duration firstDelay = std::chrono::seconds(1);
    static constexpr Duration longestDelay = std::chrono::seconds(60);

    /// The handle was lost at `now`, or an attempt to open the file again failed at `now`.
    void failed(Duration now);
    void succeeded();
    /// Whether an attempt is due at `now` (always, while nothing failed).
    bool mayTry(Duration now) const { return !m_nextAttempt || now >= *m_nextAttempt; }
    bool isWaiting() const { return m_nextAttempt.has_value(); }

private:
    Duration m_delay = firstDelay;
    std::optional<Duration> m_nextAttempt;
};

} // namespace mivo
