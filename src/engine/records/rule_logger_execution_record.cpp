#include "engine/records/rule_logger_execution_record.h"

#include "engine/records/raw_value_coding.h"

namespace mivo {

QJsonObject RuleLoggerExecutionRecord::toJson() const {
    return QJsonObject{
        {QStringLiteral("id"), uuidText(id)},
        {QStringLiteral("step"), step},
        {QStringLiteral("type"), rawValue(type)},
        {QStringLiteral("scope"), scope},
    };
}

RuleLoggerExecutionRecord RuleLoggerExecutionRecord::fromJson(const QJsonValue& json) {
    const JsonObjectReader reader(json);
    return RuleLoggerExecutionRecord{
        .id = reader.read(QStringLiteral("id"), uuidFromJson),
        .step = reader.read(QStringLiteral("step"), integerFromJson),
        .type = reader.read(QStringLiteral("type"), rawValueFromJson<RuleLoggerEventType>),
        .scope = reader.read(QStringLiteral("scope"), stringFromJson),
    };
}

} // namespace mivo
