#include "platform/power_source.h"

namespace mivo {

const char* powerSourceName(PowerState::Source source) {
    switch (source) {
    case PowerState::Source::battery:
        return "battery";
    case PowerState::Source::powerAdapter:
        return "powerAdapter";
    case PowerState::Source::unknown:
        break;
    }
    return "unknown";
}

std::optional<double> batteryPercentage(std::optional<double> current, std::optional<double> maximum) {
    if (!current || !maximum || !(*maximum > 0)) {
        return std::nullopt;
    }
    return *current * 100.0 / *maximum;
}

void PowerSource::announce(const PowerState& previous, const PowerState& next) {
    PowerState supplyOnly = next;
    supplyOnly.lowPowerMode = previous.lowPowerMode;
    const bool supply = supplyOnly != previous;
    const bool lowPower = next.lowPowerMode != previous.lowPowerMode;
    if (supply) {
        emit powerSupplyChanged();
    }
    if (lowPower) {
        emit lowPowerModeChanged();
    }
    if (supply || lowPower) {
        emit changed();
    }
}

} // namespace mivo
