#include "model/definitions/rule_component_kind.h"

#include "model/json/json_coding.h"

namespace mivo {

QString rawValue(RuleComponentKind kind) {
    switch (kind) {
    case RuleComponentKind::trigger:
        return QStringLiteral("trigger");
    case RuleComponentKind::condition:
        return QStringLiteral("condition");
    case RuleComponentKind::action:
        return QStringLiteral("action");
    }
    return {};
}

QString rawValue(RuleComponentAvailability availability) {
    switch (availability) {
    case RuleComponentAvailability::available:
        return QStringLiteral("available");
    case RuleComponentAvailability::unsupported:
        return QStringLiteral("unsupported");
    case RuleComponentAvailability::deprecated:
        return QStringLiteral("deprecated");
    }
    return {};
}

QString rawValue(RuleVariableUsage usage) {
    switch (usage) {
    case RuleVariableUsage::reusableValue:
        return QStringLiteral("reusableValue");
    case RuleVariableUsage::conditionOnly:
        return QStringLiteral("conditionOnly");
    }
    return {};
}

namespace {

template <typename Enum> std::optional<Enum> fromRaw(const QString& text, std::initializer_list<Enum> cases) {
    for (const Enum value : cases) {
        if (rawValue(value) == text) {
            return value;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<RuleComponentKind> ruleComponentKindFromRawValue(const QString& text) {
    return fromRaw(text,
                   {RuleComponentKind::trigger, RuleComponentKind::condition, RuleComponentKind::action});
}

std::optional<RuleComponentAvailability> ruleComponentAvailabilityFromRawValue(const QString& text) {
    return fromRaw(text, {RuleComponentAvailability::available, RuleComponentAvailability::unsupported,
                          RuleComponentAvailability::deprecated});
}

std::optional<RuleVariableUsage> ruleVariableUsageFromRawValue(const QString& text) {
    return fromRaw(text, {RuleVariableUsage::reusableValue, RuleVariableUsage::conditionOnly});
}

const QList<RuleComponentKind>& allRuleComponentKinds() {
    static const QList<RuleComponentKind> kinds{RuleComponentKind::trigger, RuleComponentKind::condition,
                                                RuleComponentKind::action};
    return kinds;
}

RuleComponentKind ruleComponentKindFromJson(const QJsonValue& json) {
    return storedEnumReader(ruleComponentKindFromRawValue)(json);
}

RuleComponentAvailability ruleComponentAvailabilityFromJson(const QJsonValue& json) {
    return storedEnumReader(ruleComponentAvailabilityFromRawValue)(json);
}

RuleVariableUsage ruleVariableUsageFromJson(const QJsonValue& json) {
    return storedEnumReader(ruleVariableUsageFromRawValue)(json);
}

RuleComponentCategory RuleComponentCategory::fromJson(const QJsonValue& json) {
    return RuleComponentCategory{stringFromJson(json)};
}

RuleNodeKind ruleNodeKind(RuleComponentKind kind) {
    switch (kind) {
    case RuleComponentKind::trigger:
        return RuleNodeKind::trigger;
    case RuleComponentKind::condition:
        return RuleNodeKind::condition;
    case RuleComponentKind::action:
        break;
    }
    return RuleNodeKind::action;
}

RuleComponentKind ruleComponentKind(RuleNodeKind kind) {
    switch (kind) {
    case RuleNodeKind::trigger:
        return RuleComponentKind::trigger;
    case RuleNodeKind::condition:
        return RuleComponentKind::condition;
    case RuleNodeKind::action:
        break;
    }
    return RuleComponentKind::action;
}

} // namespace mivo
