#include "engine/records/rule_logger_rule_reference.h"

#include "model/json/json_coding.h"

namespace mivo {

QJsonObject RuleLoggerRuleReference::toJson() const {
    return QJsonObject{{QStringLiteral("id"), uuidText(id)}, {QStringLiteral("title"), title}};
}

RuleLoggerRuleReference RuleLoggerRuleReference::fromJson(const QJsonValue& json) {
    const JsonObjectReader reader(json);
    return RuleLoggerRuleReference{
        .id = reader.read(QStringLiteral("id"), uuidFromJson),
        .title = reader.read(QStringLiteral("title"), stringFromJson),
    };
}

} // namespace mivo
