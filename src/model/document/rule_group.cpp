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

namespace {

template <typename Json> RuleGroupMetadata decodeGroupMetadata(const Json& json) {
    const BasicJsonObjectReader<Json> reader(json);
    RuleGroupMetadata metadata;
    metadata.createdAt = reader.read(QStringLiteral("createdAt"), dateTimeFromJson);
    metadata.updatedAt = reader.read(QStringLiteral("updatedAt"), dateTimeFromJson);
    metadata.rootOrder = reader.read(QStringLiteral("rootOrder"), numberFromJson);
    return metadata;
}

} // namespace

RuleGroupMetadata RuleGroupMetadata::fromJson(const QJsonValue& json) { return decodeGroupMetadata(json); }

RuleGroupMetadata RuleGroupMetadata::fromJson(const JsonRef& json) { return decodeGroupMetadata(json); }

QJsonObject RuleGroup::toJson() const {
    return QJsonObject{
        {QStringLiteral("id"), uuidText(id)},
        {QStringLiteral("title"), title},
        {QStringLiteral("metadata"), metadata.toJson()},
    };
}

namespace {

template <typename Json> RuleGroup decodeGroup(const Json& json) {
    const BasicJsonObjectReader<Json> reader(json);
    RuleGroup group;
    group.id = reader.read(QStringLiteral("id"), uuidFromJson);
    group.title = reader.read(QStringLiteral("title"), stringFromJson);
    group.metadata = reader.read(QStringLiteral("metadata"),
                                 [](const auto& member) { return RuleGroupMetadata::fromJson(member); });
    return group;
}

} // namespace

RuleGroup RuleGroup::fromJson(const QJsonValue& json) { return decodeGroup(json); }

RuleGroup RuleGroup::fromJson(const JsonRef& json) { return decodeGroup(json); }

} // namespace mivo
