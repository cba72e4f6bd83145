#include "model/document/rule_group.h"

#include "model/document/automation_rule.h"
#include "model/json/json_coding.h"

namespace mivo {

void RuleGroupMetadata::markUpdated(const Clock& clock) { updatedAt = ruleTimestamp(clock); }

QJsonObject RuleGroupMetadata::toJson() const {
    return QJsonObject{
        {QStringLiteral("createdAt"), dateTimeText(createdAt)},
        {QStringLiteral("updatedAt"), dateTimeText(updatedAt)},
        {QStringLiteral("rootOrder"), rootOrder},
    };
}

RuleGroupMetadata RuleGroupMetadata::fromJson(const QJsonValue& json) {
    const JsonObjectReader reader(json);
    RuleGroupMetadata metadata;
    metadata.createdAt = reader.read(QStringLiteral("createdAt"), dateTimeFromJson);
    metadata.updatedAt = reader.read(QStringLiteral("updatedAt"), dateTimeFromJson);
    metadata.rootOrder = reader.read(QStringLiteral("rootOrder"), numberFromJson);
    return metadata;
}

QJsonObject RuleGroup::toJson() const {
    return QJsonObject{
        {QStringLiteral("id"), uuidText(id)},
        {QStringLiteral("title"), title},
        {QStringLiteral("metadata"), metadata.toJson()},
    };
}

RuleGroup RuleGroup::fromJson(const QJsonValue& json) {
    const JsonObjectReader reader(json);
    RuleGroup group;
    group.id = reader.read(QStringLiteral("id"), uuidFromJson);
    group.title = reader.read(QStringLiteral("title"), stringFromJson);
    group.metadata = reader.read(QStringLiteral("metadata"), RuleGroupMetadata::fromJson);
    return group;
}

} // namespace mivo
