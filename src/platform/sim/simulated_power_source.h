#pragma once

#include "platform/power_source.h"

namespace mivo {

/// A power supply a test sets. Starts on the power adapter with a full battery, charging.
class SimulatedPowerSource final : public PowerSource {
    Q_OBJECT
public:
    using PowerSource::PowerSource;

    PowerState state() const override { return m_state; }

    /// Sets the state and announces it when it differs.
    void setState(const PowerState& state) {
        if (state == m_state) {
            return;
        }
        m_state = state;
        emit changed();
    }

private:
    PowerState m_state{PowerState::Source::powerAdapter, 100.0, true, false};
};

} // namespace mivo
