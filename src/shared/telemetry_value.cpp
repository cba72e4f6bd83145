#include "shared/telemetry_value.h"

#include <cmath>

namespace mivo {

std::optional<QJsonValue> telemetryJsonValue(const TelemetryValue& value) {
    if (const auto* text = std::get_if<QString>(&value)) {
        return QJsonValue(*text);
    }
    if (const auto* integer = std::get_if<qint64>(&value)) {
        return QJsonValue(*integer);
    }
    if (const auto* number = std::get_if<double>(&value)) {
        if (!std::isfinite(*number)) {
            return std::nullopt;
        }
        return QJsonValue(*number);
    }
    return QJsonValue(std::get<bool>(value));
}

std::optional<QJsonObject> telemetryJsonObject(const TelemetryProperties& properties) {
    QJsonObject object;
    for (auto it = properties.begin(); it != properties.end(); ++it) {
        auto json = telemetryJsonValue(it.value());
        if (!json) {
            return std::nullopt;
        }
        object.insert(it.key(), *json);
    }
    return object;
}

} // namespace mivo
