#include "engine/records/rule_logger_rule_reference.h"

#include "model/json/json_coding.h"
#include "model/json/json_writer.h"

namespace mivo {

QJsonObject RuleLoggerRuleReference::toJson() const {
    return QJsonObject{{QStringLiteral("id"), uuidText(id)}, {QStringLiteral("title"), title}};
}

void RuleLoggerRuleReference::writeJson(JsonTextWriter& writer) const {
    // The keys of toJson, in code-point order.
    writer.beginObject();
    writer.key(QLatin1String("id"));
    writer.string(uuidText(id));
    writer.key(QLatin1String("title"));
    writer.string(title);
    writer.endObject();
}

RuleLoggerRuleReference RuleLoggerRuleReference::fromJson(const QJsonValue& json) {
    const JsonObjectReader reader(json);
    return RuleLoggerRuleReference{
        .id = reader.read(QStringLiteral("id"), uuidFromJson),
        .title = reader.read(QStringLiteral("title"), stringFromJson),
    };
}

} // namespace mivo
