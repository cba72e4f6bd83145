#pragma once

#include "platform/clock.h"
#include "platform/idle_time.h"

namespace mivo {

/// Idle time on a clock: the time since the last `registerInput` (or construction). Tests
/// can make it unreadable.
class SimulatedIdleTime final : public IdleTime {
public:
    explicit SimulatedIdleTime(const Clock& clock)
        : m_clock(clock)
        , m_lastInput(clock.continuousNow()) {}

    QCoro::Task<std::optional<double>> idleSeconds() override {
        ++m_reads;
        if (!m_available) {
            co_return std::nullopt;
        }
        co_return std::chrono::duration<double>(m_clock.continuousNow() - m_lastInput).count();
    }

    /// The user touches the keyboard or the pointer now.
    void registerInput() { m_lastInput = m_clock.continuousNow(); }
    void setAvailable(bool available) { m_available = available; }
    int readCount() const { return m_reads; }

private:
    const Clock& m_clock;
    Clock::Duration m_lastInput;
    bool m_available = true;
    int m_reads = 0;
};

} // namespace mivo
