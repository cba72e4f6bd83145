#pragma once

#include "engine/records/rule_logger_item.h"
#include "engine/status/rule_execution_activity_phase.h"
#include "model/document/automation_rule.h"

#include <QDateTime>

namespace mivo {

class RuleComponentCatalog;

/// The log item of one instance of `node` in `rule`: kind, node, instance and key, the display
/// title, a one-line summary of its configuration (configured free text redacted) and the
/// caller's `index` (the instance's place in its node from 1) and `details`, unchanged.
///
/// A condition is titled by its variable and summarised by its condition sentence; a trigger or
/// action by its component's localised title (the key itself when the catalogue does not know
/// it) and its sentence, which exists only when the component's kind is the node's kind.
/// `now` dates the default operands of date and time conditions. Pure; never fails.
RuleLoggerItem makeRuleLoggerItem(const RuleNode& node, const RuleComponentInstance& instance, qint64 index,
                                  const AutomationRule& rule, RuleLoggerDetails details,
                                  const RuleComponentCatalog& catalog, const QDateTime& now);

/// The texts of a trigger's or action's log items (title and summary), made once for the items of
/// one step: its start and its end name the same instance of the same rule.
struct RuleLoggerItemTexts {
    QString title;
    std::optional<QString> summary;
};

/// As `makeRuleLoggerItem` for a trigger or action instance, with the texts `texts` holds; made and
/// kept there when it holds none. A summary that dates its operands by `now` (a wait) is made
/// anew for each item.
RuleLoggerItem makeRuleLoggerItem(const RuleNode& node, const RuleComponentInstance& instance, qint64 index,
                                  const AutomationRule& rule, RuleLoggerDetails details,
                                  const RuleComponentCatalog& catalog, const QDateTime& now,
                                  std::optional<RuleLoggerItemTexts>& texts);

/// The display title of a trigger or action instance: the component's localised title, or the
/// key when the catalogue does not know it.
QString componentItemTitle(const RuleComponentInstance& instance, const RuleComponentCatalog& catalog);
/// The one-line sentence of a trigger or action instance in a node of `nodeKind`; none when the
/// catalogue does not know the key, its kind is not the node's, or the sentence is empty.
std::optional<QString> componentItemSummary(const RuleComponentInstance& instance, RuleNodeKind nodeKind,
                                            const RuleNode* root, const RuleComponentCatalog& catalog,
                                            const QDateTime& now);

/// The logged form of a phase, stored under "activity": {"phase": "delaying", "duration",
/// "unit"}, {"phase": "waiting_until", "condition"} or {"phase": "running"}.
RuleLoggerLoggedValue loggedActivity(const RuleExecutionActivityPhase& phase);

} // namespace mivo
