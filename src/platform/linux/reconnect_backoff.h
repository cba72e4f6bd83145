#pragma once

#include <chrono>

namespace mivo {

/// When a backend tries a lost service again, and which attempts the log hears of. A service
/// that is simply not installed must not fill the log: only the first failure after a start or
/// a good connection is told, the retries then wait 5 s, doubling up to 5 min, and a
/// connection starts the schedule over. Plain value; the backend keeps it where its timer is.
class ReconnectBackoff {
public:
    static constexpr std::chrono::milliseconds firstDelay{std::chrono::seconds(5)};
    static constexpr std::chrono::milliseconds longestDelay{std::chrono::minutes(5)};

    struct Retry {
        std::chrono::milliseconds delay;
        /// Whether this failure is the one the log tells.
        bool logs;
        friend bool operator==(const Retry&, const Retry&) = default;
    };

    /// One failed attempt: how long to wait before the next one.
    Retry failed();
    /// A connection was made: the next failure is told again and retried soonest.
    void connected();

private:
    std::chrono::milliseconds m_next = firstDelay;
    bool m_failing = false;
};

} // namespace mivo
