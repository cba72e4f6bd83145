#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace mivo {

// The enumerations of the rule document. Each is stored as its exact, case-sensitive string;
// a string that is none of them converts to no value.

/// What a node is: the root trigger, a tested condition, or an action that is run.
enum class RuleNodeKind { trigger, condition, action };
/// How the condition instances of a node combine.
enum class RuleConditionMatchMode { and_, or_ };
/// Whether a triggered run starts at once or asks the user first.
enum class RuleStartBehavior { runAutomatically, askBeforeRunning };
/// Whether runs of a rule show their start and result cards.
enum class RuleNotificationBehavior { showNotifications, staySilent };

QString storedString(RuleNodeKind kind);
QString storedString(RuleConditionMatchMode mode);
QString storedString(RuleStartBehavior behavior);
QString storedString(RuleNotificationBehavior behavior);

std::optional<RuleNodeKind> ruleNodeKindFromStoredString(const QString& text);
std::optional<RuleConditionMatchMode> ruleConditionMatchModeFromStoredString(const QString& text);
std::optional<RuleStartBehavior> ruleStartBehaviorFromStoredString(const QString& text);
std::optional<RuleNotificationBehavior> ruleNotificationBehaviorFromStoredString(const QString& text);
// The same for a text read in place as ASCII, without a QString made of it.
std::optional<RuleNodeKind> ruleNodeKindFromStoredString(QLatin1String text);
std::optional<RuleConditionMatchMode> ruleConditionMatchModeFromStoredString(QLatin1String text);
std::optional<RuleStartBehavior> ruleStartBehaviorFromStoredString(QLatin1String text);
std::optional<RuleNotificationBehavior> ruleNotificationBehaviorFromStoredString(QLatin1String text);

// Every case, in declaration order.
const QList<RuleNodeKind>& allRuleNodeKinds();
const QList<RuleConditionMatchMode>& allRuleConditionMatchModes();
const QList<RuleStartBehavior>& allRuleStartBehaviors();
const QList<RuleNotificationBehavior>& allRuleNotificationBehaviors();

/// The kinds that may stand directly below a node of `kind`: condition and action, for every
/// kind. A trigger is only ever a root.
const QList<RuleNodeKind>& allowedChildKinds(RuleNodeKind kind);

} // namespace mivo
