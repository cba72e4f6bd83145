#pragma once

#include "platform/async_event.h"
#include "platform/power_source.h"

#include <optional>

namespace mivo {

/// A power supply a test sets. Starts on the power adapter with a full battery, charging.
class SimulatedPowerSource final : public PowerSource {
    Q_OBJECT
public:
    using PowerSource::PowerSource;

    PowerState state() const override { return m_state; }
    QCoro::Task<bool> reachPowerSupply() override {
        if (m_pendingAnswer) {
            const AsyncEvent answer = *m_pendingAnswer;
            co_await answer.wait();
        }
        co_return m_reachable;
    }

    /// Sets the state and announces what changed.
    void setState(const PowerState& state) {
        const PowerState previous = std::exchange(m_state, state);
        announce(previous, m_state);
    }
    /// Sets the state without announcing it, as a change that no notice reports.
    void setStateSilently(const PowerState& state) { m_state = state; }
    /// While false the power supply service cannot be reached.
    void setReachable(bool reachable) { m_reachable = reachable; }
    /// Holds the answers to `reachPowerSupply` until `answer`.
    void holdAnswers() { m_pendingAnswer.emplace(); }
    void answer() {
        if (auto pending = std::exchange(m_pendingAnswer, std::nullopt)) {
            pending->set();
        }
    }

private:
    PowerState m_state{PowerState::Source::powerAdapter, 100.0, true, false};
    bool m_reachable = true;
    std::optional<AsyncEvent> m_pendingAnswer;
};

} // namespace mivo
