#include "engine/records/rule_logger_execution_record.h"

#include "engine/records/raw_value_coding.h"
#include "model/json/json_writer.h"

namespace mivo {

QJsonObject RuleLoggerExecutionRecord::toJson() const {
    return QJsonObject{
        {QStringLiteral("id"), uuidText(id)},
        {QStringLiteral("step"), step},
        {QStringLiteral("type"), rawValue(type)},
        {QStringLiteral("scope"), scope},
    };
}

void RuleLoggerExecutionRecord::writeJson(JsonTextWriter& writer) const {
    // The keys of toJson, in code-point order.
    writer.beginObject();
    writer.key(QLatin1String("id"));
    writer.string(uuidText(id));
    writer.key(QLatin1String("scope"));
    writer.string(scope);
    writer.key(QLatin1String("step"));
    writer.integer(step);
    writer.key(QLatin1String("type"));
    writer.string(rawValue(type));
    writer.endObject();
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
