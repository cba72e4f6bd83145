#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <optional>
#include <variant>

namespace mivo {

/// A value sent with a usage event or a handled-error report: text, integer, number or
/// boolean.
using TelemetryValue = std::variant<QString, qint64, double, bool>;
using TelemetryProperties = QMap<QString, TelemetryValue>;

/// The JSON form; none for a number that is not finite, which JSON cannot hold.
std::optional<QJsonValue> telemetryJsonValue(const TelemetryValue& value);
/// The JSON object of the properties; none when any value has no JSON form.
std::optional<QJsonObject> telemetryJsonObject(const TelemetryProperties& properties);

} // namespace mivo
