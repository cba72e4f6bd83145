#pragma once

#include <QObject>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mivo {

/// Where the machine's power comes from, and its battery.
struct PowerState {
    enum class Source { battery, powerAdapter, unknown };
    Source source = Source::unknown;
    /// The battery's charge in percent (energy over full energy, not rounded); none without a
    /// battery reading.
    std::optional<double> batteryPercentage;
    bool batteryCharging = false;
    /// The system saves power at the cost of speed (a power-saver profile).
    bool lowPowerMode = false;
    /// The battery is full (its charger keeps it there).
    bool batteryCharged = false;

    friend bool operator==(const PowerState&, const PowerState&) = default;
};

/// The power supply, kept current from the system's events. Main thread.
class PowerSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// As of the last event: `unknown` source while the system does not say.
    virtual PowerState state() const = 0;

    /// Whether the service that reports the power supply answers: false when it cannot be
    /// reached. Completes once `state()` holds its first full reading (bounded; never blocks).
    virtual QCoro::Task<bool> reachPowerSupply() = 0;

signals:
    /// The source, the battery or the power saving changed; `state()` gives the new state.
    /// Main thread.
    void changed();
    /// The source or the battery changed (emitted before `changed`).
    void powerSupplyChanged();
    /// The power saving changed (emitted before `changed`).
    void lowPowerModeChanged();

protected:
    /// Stores nothing: announces the step from `previous` to `next` with the signals above.
    void announce(const PowerState& previous, const PowerState& next);
};

/// "battery", "powerAdapter" or "unknown".
const char* powerSourceName(PowerState::Source source);

/// `current` of `maximum` in percent; none when either is missing or the maximum is not above 0.
std::optional<double> batteryPercentage(std::optional<double> current, std::optional<double> maximum);

} // namespace mivo
