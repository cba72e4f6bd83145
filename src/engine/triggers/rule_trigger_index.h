#pragma once

#include "engine/triggers/rule_trigger_event.h"
#include "engine/triggers/rule_trigger_subscription_key.h"
#include "model/document/automation_rule.h"
#include "platform/uuid_key.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QUuid>
#include <memory>
#include <optional>
#include <vector>

namespace mivo {

class RuleComponentCatalog;
class RuleDraftValidator;

/// Which armed rules listen under which subscription key: read for every trigger event and
/// every status, rebuilt on every reload and updated rule by rule otherwise. A plain value
/// owned by the runtime; nothing of it fails.
///
/// A rule listens under the key of each usable trigger instance of its root node; rules with
/// equal keys share one entry. A trigger instance that cannot be turned into a key is skipped
/// silently (validation and statuses tell the user).
struct RuleTriggerIndex {
    /// The rules listening under each key, in rule order; never an empty list, no id twice.
    QHash<RuleTriggerSubscriptionKey, QList<QUuid>> ruleIDsBySubscriptionKey;
    /// Every rule built or admitted, with or without a usable trigger. Shared with the runtime's
    /// own list: an index never copies a rule's tree.
    UuidHash<std::shared_ptr<const AutomationRule>> rulesByID;
    /// The keys each rule listens under, each once, in the order it joined them; a rule
    /// without a usable trigger has none.
    UuidHash<QList<RuleTriggerSubscriptionKey>> subscriptionKeysByRuleID;

    /// The component keys of the script triggers, whose events may name the one rule they are
    /// meant for.
    static bool isScriptTrigger(const RuleComponentKey& componentKey);

    /// The key of a trigger instance, or none when it cannot be made.
    static std::optional<RuleTriggerSubscriptionKey> subscriptionKey(const RuleComponentInstance& instance,
                                                                     const RuleComponentCatalog& catalog);

    /// The index of `rules` in their order; a later rule with an id replaces an earlier one.
    static RuleTriggerIndex build(const std::vector<AutomationRule>& rules,
                                  const RuleComponentCatalog& catalog);
    /// The same over shared rules, which the index keeps without copying them.
    static RuleTriggerIndex build(const std::vector<std::shared_ptr<const AutomationRule>>& rules,
                                  const RuleComponentCatalog& catalog);

    /// The index of the rules that `validator` finds no error in.
    static RuleTriggerIndex buildFromCandidates(const std::vector<AutomationRule>& rules,
                                                const RuleDraftValidator& validator);

    /// Takes rule `id` out and, when `rule` is given, valid and enabled, puts it back under
    /// its keys; a list it joins is re-sorted into `order` (ids missing from it last, in their
    /// previous order). Returns the components that gained a key no rule listened under, or lost
    /// one that no rule listens under any more: only their providers need hear of the change.
    QSet<RuleComponentKey> update(const std::optional<AutomationRule>& rule, const QUuid& id, bool isValid,
                                  const QList<QUuid>& order, const RuleComponentCatalog& catalog);
    /// The same with a shared rule (none: the rule is gone). `positions` gives each id's place
    /// in the runtime's order.
    QSet<RuleComponentKey> update(std::shared_ptr<const AutomationRule> rule, const QUuid& id, bool isValid,
                                  const UuidHash<qsizetype>& positions, const RuleComponentCatalog& catalog);

    /// Takes the new version of rule `id` in place of the held one when both listen under the
    /// same keys (the new one valid and enabled): the lists of its keys keep their order, so
    /// the cost is that of the rule's own keys, however many rules share them. False, changing
    /// nothing, when `update` is needed: the rule joins or leaves a key, or is not held.
    bool replace(const std::shared_ptr<const AutomationRule>& rule, bool isValid,
                 const RuleComponentCatalog& catalog);

    /// The rules an event starts, in list order. A script trigger's event whose "parameter"
    /// names a rule id starts that rule alone, and only when it listens under the event's key.
    QList<AutomationRule> rules(const RuleTriggerEvent& event) const;

    /// The keys rule `id` listens under.
    RuleTriggerSubscriptionKeySet subscriptionKeys(const QUuid& id) const;
    /// The same in the order the rule joined them (the index's own list, not a copy).
    QList<RuleTriggerSubscriptionKey> subscriptionKeyList(const QUuid& id) const {
        return subscriptionKeysByRuleID.value(id);
    }
    /// Whether rule `id` was built or admitted (valid and enabled).
    bool holdsRule(const QUuid& id) const { return rulesByID.contains(id); }

    /// Every key some rule listens under.
    RuleTriggerSubscriptionKeySet allSubscriptionKeys() const;
    /// The keys some rule listens under that belong to one of `components`.
    RuleTriggerSubscriptionKeySet subscriptionKeysOf(const QSet<RuleComponentKey>& components) const;
    /// The rules listening under a key of one of `components`.
    UuidSet ruleIDsListeningThrough(const QSet<RuleComponentKey>& components) const;

    /// Equal keys, lists and rules (the rules compared by value, not by where they are held).
    friend bool operator==(const RuleTriggerIndex& a, const RuleTriggerIndex& b);
};

} // namespace mivo
