#include "model/document/automation_rule.h"

#include "model/json/json_coding.h"
#include "platform/clock.h"

namespace mivo {

QDateTime ruleTimestamp(const Clock& clock) { return wholeSeconds(clock.now()); }

void RuleMetadata::markUpdated(const Clock& clock) { updatedAt = ruleTimestamp(clock); }

QJsonObject RuleMetadata::toJson() const {
    QJsonObject object{
        {QStringLiteral("createdAt"), dateTimeText(createdAt)},
        {QStringLiteral("updatedAt"), dateTimeText(updatedAt)},
    };
    if (groupID) {
        object.insert(QStringLiteral("groupID"), uuidText(*groupID));
    }
    // A non-finite order reaches the JSON writer, which refuses it.
    if (rootOrder) {
        object.insert(QStringLiteral("rootOrder"), *rootOrder);
    }
    if (groupOrder) {
        object.insert(QStringLiteral("groupOrder"), *groupOrder);
    }
    return object;
}

namespace {

template <typename Json> RuleMetadata decodeMetadata(const Json& json) {
    const BasicJsonObjectReader<Json> reader(json);
    RuleMetadata metadata;
    metadata.createdAt = reader.read(QStringLiteral("createdAt"), dateTimeFromJson);
    metadata.updatedAt = reader.read(QStringLiteral("updatedAt"), dateTimeFromJson);
    metadata.groupID = reader.readOptional(QStringLiteral("groupID"), uuidFromJson);
    metadata.rootOrder = reader.readOptional(QStringLiteral("rootOrder"), numberFromJson);
    metadata.groupOrder = reader.readOptional(QStringLiteral("groupOrder"), numberFromJson);
    return metadata;
}

} // namespace

RuleMetadata RuleMetadata::fromJson(const QJsonValue& json) { return decodeMetadata(json); }

RuleMetadata RuleMetadata::fromJson(const JsonRef& json) { return decodeMetadata(json); }

QJsonObject AutomationRule::toJson() const {
    return QJsonObject{
        {QStringLiteral("id"), uuidText(id)},
        {QStringLiteral("title"), title},
        {QStringLiteral("isEnabled"), isEnabled},
        {QStringLiteral("startBehavior"), storedString(startBehavior)},
        {QStringLiteral("notificationBehavior"), storedString(notificationBehavior)},
        {QStringLiteral("ruleData"), ruleData.toJson()},
        {QStringLiteral("metadata"), metadata.toJson()},
    };
}

namespace {

template <typename Json> AutomationRule decodeRule(const Json& json, const RuleInstanceCompletion& complete) {
    const BasicJsonObjectReader<Json> reader(json);
    AutomationRule rule;
    rule.id = reader.read(QStringLiteral("id"), uuidFromJson);
    rule.title = reader.read(QStringLiteral("title"), stringFromJson);
    rule.isEnabled = reader.read(QStringLiteral("isEnabled"), boolFromJson);
    rule.startBehavior = reader.read(QStringLiteral("startBehavior"),
                                     storedEnumReader<RuleStartBehavior>(ruleStartBehaviorFromStoredString,
                                                                         ruleStartBehaviorFromStoredString));
    rule.notificationBehavior =
        reader.read(QStringLiteral("notificationBehavior"),
                    storedEnumReader<RuleNotificationBehavior>(ruleNotificationBehaviorFromStoredString,
                                                               ruleNotificationBehaviorFromStoredString));
    rule.ruleData = reader.read(QStringLiteral("ruleData"),
                                [&](const auto& member) { return RuleNode::fromJson(member, complete); });
    rule.metadata = reader.read(QStringLiteral("metadata"),
                                [](const auto& member) { return RuleMetadata::fromJson(member); });
    return rule;
}

} // namespace

AutomationRule AutomationRule::fromJson(const QJsonValue& json, const RuleInstanceCompletion& complete) {
    return decodeRule(json, complete);
}

AutomationRule AutomationRule::fromJson(const JsonRef& json, const RuleInstanceCompletion& complete) {
    return decodeRule(json, complete);
}

} // namespace mivo
