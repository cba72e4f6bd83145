#pragma once

#include <QObject>
#include <optional>

namespace mivo {

/// Where the machine's power comes from, and its battery.
struct PowerState {
    enum class Source { battery, powerAdapter, unknown };
    Source source = Source::unknown;
    /// The battery's charge in percent (0 to 100); none without a battery reading.
    std::optional<double> batteryPercentage;
    bool batteryCharging = false;
    /// The system saves power at the cost of speed (a power-saver profile).
    bool lowPowerMode = false;

    friend bool operator==(const PowerState&, const PowerState&) = default;
};

/// The power supply, kept current from the system's events. Main thread.
class PowerSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// As of the last event: `unknown` source while the system does not say.
    virtual PowerState state() const = 0;

signals:
    /// The source, the battery or the power saving changed; `state()` gives the new state.
    /// Main thread.
    void changed();
};

/// "battery", "powerAdapter" or "unknown".
const char* powerSourceName(PowerState::Source source);

} // namespace mivo
