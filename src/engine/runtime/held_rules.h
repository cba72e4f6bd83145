#pragma once

#include "platform/uuid_key.h"
#include "store/rule_store_runtime.h"

#include <QHash>
#include <QSet>
#include <QUuid>
#include <optional>

namespace mivo {

/// What one taking of rules changed.
struct HeldRulesChange {
    /// Every rule id that differs in any field or exists on one side only; filled only when the
    /// taking was asked to compare fields.
    UuidSet changed;
    /// The rules whose execution changed (`HeldRules::runAlike`), those that came or went
    /// included.
    UuidSet executionChanged;
    /// The rules whose enabled state changed, or whose root triggers changed while enabled:
    /// they are armed otherwise, whatever their validity. Filled like `changed`.
    UuidSet triggersChanged;
    /// Whether the edited rules alone were taken, the others staying.
    bool editsOnly = false;
    /// Whether the rules came, went or moved.
    bool idsChanged = false;
    /// The ids held after the taking; filled only when `idsChanged`.
    UuidSet kept;
};

/// The rules the runtime holds, in order, with the first rule of each id and the last place of
/// each id (the order of the rules under one trigger key). The rules are shared with the trigger
/// index and the validity cache and never changed in place.
class HeldRules final {
public:
    const SharedAutomationRules& rules() const { return m_rules; }
    /// The first held rule with the id; none when none has it.
    SharedAutomationRule rule(const QUuid& id) const { return m_rulesByID.value(id); }
    bool holds(const QUuid& id) const { return m_rulesByID.contains(id); }
    /// The last place of each id.
    const UuidHash<qsizetype>& positions() const { return m_positionsByRuleID; }
    /// Whether `rules` hold the identifiers of the held rules in the same order.
    bool holdsIDsOf(const SharedAutomationRules& rules) const;
    UuidSet ids() const;
    /// The held rules with each of `edited` in the place of the rule with its id; none when an
    /// id is not held exactly once.
    std::optional<SharedAutomationRules> with(const SharedAutomationRules& edited) const;

    /// Takes `rules` in place of the held ones. A rule held under the same pointer is unchanged;
    /// with `compareFields` the change names every rule that differs in any field.
    HeldRulesChange take(SharedAutomationRules rules, bool compareFields);
    /// Takes each of `edited` in place of the held rule with its id, the others staying, at the
    /// cost of the edited rules alone. None, taking nothing, when an id is not held exactly once.
    std::optional<HeldRulesChange> takeEdited(const SharedAutomationRules& edited);
    void clear();

    /// Whether two versions of a rule run the same way (title, enabled state and metadata aside).
    static bool runAlike(const AutomationRule& a, const AutomationRule& b);

private:
    /// Notes in `change` what differs between two versions of a rule of one id; either may be
    /// none (the rule came or went).
    static void compare(const QUuid& id, const AutomationRule* before, const AutomationRule* after,
                        bool compareFields, HeldRulesChange& change);

    SharedAutomationRules m_rules;
    /// The first rule of m_rules under each id.
    UuidHash<SharedAutomationRule> m_rulesByID;
    /// The last place of each id in m_rules.
    UuidHash<qsizetype> m_positionsByRuleID;
};

} // namespace mivo
