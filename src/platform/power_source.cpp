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

} // namespace mivo
