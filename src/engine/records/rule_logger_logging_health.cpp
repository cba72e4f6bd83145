#include "engine/records/rule_logger_logging_health.h"

#include "model/json/json_coding.h"

namespace mivo {

QJsonObject RuleLoggerLoggingHealth::toJson() const {
    QJsonObject json{
        {QStringLiteral("successfulWriteCount"), successfulWriteCount},
        {QStringLiteral("writeFailureCount"), writeFailureCount},
    };
    if (lastSuccessfulWriteAt) {
        json.insert(QStringLiteral("lastSuccessfulWriteAt"),
                    secondsSinceReferenceDate(*lastSuccessfulWriteAt));
    }
    if (lastWriteFailure) {
        json.insert(QStringLiteral("lastWriteFailure"), lastWriteFailure->toJson());
    }
    return json;
}

RuleLoggerLoggingHealth RuleLoggerLoggingHealth::fromJson(const QJsonValue& json) {
    const JsonObjectReader reader(json);
    return RuleLoggerLoggingHealth{
        .successfulWriteCount = reader.read(QStringLiteral("successfulWriteCount"), integerFromJson),
        .writeFailureCount = reader.read(QStringLiteral("writeFailureCount"), integerFromJson),
        .lastSuccessfulWriteAt =
            reader.readOptional(QStringLiteral("lastSuccessfulWriteAt"), dateFromSecondsSinceReferenceDate),
        .lastWriteFailure =
            reader.readOptional(QStringLiteral("lastWriteFailure"), RuleLoggerLogWriteFailure::fromJson),
    };
}

} // namespace mivo
