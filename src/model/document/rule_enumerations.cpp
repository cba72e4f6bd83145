#include "model/document/rule_enumerations.h"

namespace mivo {

namespace {

template <typename Enum, typename Text>
std::optional<Enum> fromStored(const QList<Enum>& all, const Text& text) {
    for (Enum value : all) {
        if (storedString(value) == text) {
            return value;
        }
    }
    return std::nullopt;
}

} // namespace

QString storedString(RuleNodeKind kind) {
    switch (kind) {
    case RuleNodeKind::trigger:
        return QStringLiteral("trigger");
    case RuleNodeKind::condition:
        return QStringLiteral("condition");
    case RuleNodeKind::action:
        return QStringLiteral("action");
    }
    Q_UNREACHABLE();
}

QString storedString(RuleConditionMatchMode mode) {
    switch (mode) {
    case RuleConditionMatchMode::and_:
        return QStringLiteral("and");
    case RuleConditionMatchMode::or_:
        return QStringLiteral("or");
    }
    Q_UNREACHABLE();
}

QString storedString(RuleStartBehavior behavior) {
    switch (behavior) {
    case RuleStartBehavior::runAutomatically:
        return QStringLiteral("runAutomatically");
    case RuleStartBehavior::askBeforeRunning:
        return QStringLiteral("askBeforeRunning");
    }
    Q_UNREACHABLE();
}

QString storedString(RuleNotificationBehavior behavior) {
    switch (behavior) {
    case RuleNotificationBehavior::showNotifications:
        return QStringLiteral("showNotifications");
    case RuleNotificationBehavior::staySilent:
        return QStringLiteral("staySilent");
    }
    Q_UNREACHABLE();
}

const QList<RuleNodeKind>& allRuleNodeKinds() {
    static const QList<RuleNodeKind> all{RuleNodeKind::trigger, RuleNodeKind::condition,
                                         RuleNodeKind::action};
    return all;
}

const QList<RuleConditionMatchMode>& allRuleConditionMatchModes() {
    static const QList<RuleConditionMatchMode> all{RuleConditionMatchMode::and_, RuleConditionMatchMode::or_};
    return all;
}

const QList<RuleStartBehavior>& allRuleStartBehaviors() {
    static const QList<RuleStartBehavior> all{RuleStartBehavior::runAutomatically,
                                              RuleStartBehavior::askBeforeRunning};
    return all;
}

const QList<RuleNotificationBehavior>& allRuleNotificationBehaviors() {
    static const QList<RuleNotificationBehavior> all{RuleNotificationBehavior::showNotifications,
                                                     RuleNotificationBehavior::staySilent};
    return all;
}

std::optional<RuleNodeKind> ruleNodeKindFromStoredString(const QString& text) {
    return fromStored(allRuleNodeKinds(), text);
}

std::optional<RuleConditionMatchMode> ruleConditionMatchModeFromStoredString(const QString& text) {
    return fromStored(allRuleConditionMatchModes(), text);
}

std::optional<RuleStartBehavior> ruleStartBehaviorFromStoredString(const QString& text) {
    return fromStored(allRuleStartBehaviors(), text);
}

std::optional<RuleNotificationBehavior> ruleNotificationBehaviorFromStoredString(const QString& text) {
    return fromStored(allRuleNotificationBehaviors(), text);
}

std::optional<RuleNodeKind> ruleNodeKindFromStoredString(QLatin1String text) {
    return fromStored(allRuleNodeKinds(), text);
}

std::optional<RuleConditionMatchMode> ruleConditionMatchModeFromStoredString(QLatin1String text) {
    return fromStored(allRuleConditionMatchModes(), text);
}

std::optional<RuleStartBehavior> ruleStartBehaviorFromStoredString(QLatin1String text) {
    return fromStored(allRuleStartBehaviors(), text);
}

std::optional<RuleNotificationBehavior> ruleNotificationBehaviorFromStoredString(QLatin1String text) {
    return fromStored(allRuleNotificationBehaviors(), text);
}

// A reference to one list: the file checks call this for every node they read.
const QList<RuleNodeKind>& allowedChildKinds(RuleNodeKind) {
    static const QList<RuleNodeKind> allowed{RuleNodeKind::condition, RuleNodeKind::action};
    return allowed;
}

} // namespace mivo
