#include "engine/records/rule_logger_log_write_failure.h"

#include "engine/records/raw_value_coding.h"

#include <QTimeZone>
#include <cmath>

namespace mivo {

namespace {

// 2001-01-01 00:00:00 UTC in milliseconds since 1970.
constexpr qint64 kReferenceDateMilliseconds = 978307200000;

} // namespace

double secondsSinceReferenceDate(const QDateTime& instant) {
    return double(instant.toMSecsSinceEpoch() - kReferenceDateMilliseconds) / 1000.0;
}

QDateTime dateFromSecondsSinceReferenceDate(const QJsonValue& json) {
    const double seconds = numberFromJson(json);
    // Past about 292 million years the milliseconds leave the 64-bit range.
    if (!std::isfinite(seconds) || std::abs(seconds) > 9.0e15) {
        throw RuleDecodingError(QString(), QStringLiteral("expected a date in seconds since 2001"));
    }
    return QDateTime::fromMSecsSinceEpoch(kReferenceDateMilliseconds + std::llround(seconds * 1000.0),
                                          QTimeZone::utc());
}

QJsonObject RuleLoggerLogWriteFailure::toJson() const {
    return QJsonObject{
        {QStringLiteral("executionID"), uuidText(executionID)},
        {QStringLiteral("eventType"), rawValue(eventType)},
        {QStringLiteral("timestamp"), secondsSinceReferenceDate(timestamp)},
        {QStringLiteral("error"), error.toJson()},
    };
}

RuleLoggerLogWriteFailure RuleLoggerLogWriteFailure::fromJson(const QJsonValue& json) {
    const JsonObjectReader reader(json);
    return RuleLoggerLogWriteFailure{
        .executionID = reader.read(QStringLiteral("executionID"), uuidFromJson),
        .eventType = reader.read(QStringLiteral("eventType"), rawValueFromJson<RuleLoggerEventType>),
        .timestamp = reader.read(QStringLiteral("timestamp"), dateFromSecondsSinceReferenceDate),
        .error = reader.read(QStringLiteral("error"), RuleLoggerErrorInfo::fromJson),
    };
}

} // namespace mivo
