#include "engine/triggers/rule_trigger_index.h"

#include "model/catalog/rule_component_catalog.h"
#include "model/catalog/trigger_keys.h"
#include "model/json/json_coding.h"
#include "model/validation/rule_draft_validator.h"

#include <algorithm>
#include <limits>

namespace mivo {

bool RuleTriggerIndex::isScriptTrigger(const RuleComponentKey& componentKey) {
    const QString& key = componentKey.rawValue();
    return key == TriggerKeys::scriptAppleScript || key == TriggerKeys::scriptPython ||
           key == TriggerKeys::scriptShell;
}

std::optional<RuleTriggerSubscriptionKey>
RuleTriggerIndex::subscriptionKey(const RuleComponentInstance& instance,
                                  const RuleComponentCatalog& catalog) {
    try {
        return RuleTriggerSubscriptionKey::make(instance, catalog);
    } catch (const RuleCodedError&) {
        return std::nullopt;
    }
}

RuleTriggerIndex RuleTriggerIndex::build(const std::vector<AutomationRule>& rules,
                                         const RuleComponentCatalog& catalog) {
    std::vector<std::shared_ptr<const AutomationRule>> shared;
    shared.reserve(rules.size());
    for (const AutomationRule& rule : rules) {
        shared.push_back(std::make_shared<const AutomationRule>(rule));
    }
    return build(shared, catalog);
}

RuleTriggerIndex RuleTriggerIndex::build(const std::vector<std::shared_ptr<const AutomationRule>>& rules,
                                         const RuleComponentCatalog& catalog) {
    RuleTriggerIndex index;
    index.rulesByID.reserve(qsizetype(rules.size()));
    for (const std::shared_ptr<const AutomationRule>& rule : rules) {
        index.rulesByID.insert(rule->id, rule);
        for (const RuleComponentInstance& instance : rule->ruleData.instances) {
            if (const auto key = subscriptionKey(instance, catalog)) {
                // A rule's own few keys tell whether it is listed under this one already: the
                // list of a key many rules share is long.
                QList<RuleTriggerSubscriptionKey>& keys = index.subscriptionKeysByRuleID[rule->id];
                if (!keys.contains(*key)) {
                    keys.append(*key);
                    index.ruleIDsBySubscriptionKey[*key].append(rule->id);
                }
            }
        }
    }
    return index;
}

RuleTriggerIndex RuleTriggerIndex::buildFromCandidates(const std::vector<AutomationRule>& rules,
                                                       const RuleDraftValidator& validator) {
    std::vector<AutomationRule> valid;
    for (const AutomationRule& rule : rules) {
        if (validator.validate(rule).isValid()) {
            valid.push_back(rule);
        }
    }
    return build(valid, validator.catalog());
}

QSet<RuleComponentKey> RuleTriggerIndex::update(const std::optional<AutomationRule>& rule, const QUuid& id,
                                                bool isValid, const QList<QUuid>& order,
                                                const RuleComponentCatalog& catalog) {
    UuidHash<qsizetype> positions;
    positions.reserve(order.size());
    for (qsizetype i = 0; i < order.size(); ++i) {
        positions.insert(order[i], i);
    }
    return update(rule ? std::make_shared<const AutomationRule>(*rule) : nullptr, id, isValid, positions,
                  catalog);
}

QSet<RuleComponentKey> RuleTriggerIndex::update(std::shared_ptr<const AutomationRule> rule, const QUuid& id,
                                                bool isValid, const UuidHash<qsizetype>& positions,
                                                const RuleComponentCatalog& catalog) {
    rulesByID.remove(id);
    const QList<RuleTriggerSubscriptionKey> before = subscriptionKeysByRuleID.take(id);
    const auto touched = [&] {
        QSet<RuleComponentKey> components;
        const QList<RuleTriggerSubscriptionKey> after = subscriptionKeysByRuleID.value(id);
        for (const RuleTriggerSubscriptionKey& key : before) {
            if (!after.contains(key) && !ruleIDsBySubscriptionKey.contains(key)) {
                components.insert(key.componentKey);
            }
        }
        for (const RuleTriggerSubscriptionKey& key : after) {
            if (!before.contains(key) && ruleIDsBySubscriptionKey.value(key).size() == 1) {
                components.insert(key.componentKey);
            }
        }
        return components;
    };
    // Only the keys the rule listened under hold its id.
    for (const RuleTriggerSubscriptionKey& key : before) {
        const auto ids = ruleIDsBySubscriptionKey.find(key);
        if (ids != ruleIDsBySubscriptionKey.end()) {
            ids->removeAll(id);
            if (ids->isEmpty()) {
                ruleIDsBySubscriptionKey.erase(ids);
            }
        }
    }
    if (!rule || !isValid || !rule->isEnabled) {
        return touched();
    }
    const auto position = [&](const QUuid& ruleID) {
        return positions.value(ruleID, std::numeric_limits<qsizetype>::max());
    };
    for (const RuleComponentInstance& instance : rule->ruleData.instances) {
        const auto key = subscriptionKey(instance, catalog);
        if (!key) {
            continue;
        }
        QList<QUuid>& ids = ruleIDsBySubscriptionKey[*key];
        if (ids.contains(id)) {
            continue;
        }
        subscriptionKeysByRuleID[id].append(*key);
        const auto before = [&](const QUuid& left, const QUuid& right) {
            return position(left) < position(right);
        };
        // A list in order takes the rule at its place: thousands of rules may share the key,
        // and sorting them all again would cost a lookup of every one many times over.
        if (std::is_sorted(ids.cbegin(), ids.cend(), before)) {
            ids.insert(std::upper_bound(ids.cbegin(), ids.cend(), id, before), id);
        } else {
            ids.append(id);
            std::stable_sort(ids.begin(), ids.end(), before);
        }
    }
    rulesByID.insert(id, std::move(rule));
    return touched();
}

bool RuleTriggerIndex::replace(const std::shared_ptr<const AutomationRule>& rule, bool isValid,
                               const RuleComponentCatalog& catalog) {
    if (!rule || !isValid || !rule->isEnabled) {
        return false;
    }
    const auto held = rulesByID.find(rule->id);
    if (held == rulesByID.end()) {
        return false;
    }
    // The keys in the order `update` and `build` give them, each once.
    QList<RuleTriggerSubscriptionKey> keys;
    for (const RuleComponentInstance& instance : rule->ruleData.instances) {
        if (const auto key = subscriptionKey(instance, catalog); key && !keys.contains(*key)) {
            keys.append(*key);
        }
    }
    if (keys != subscriptionKeysByRuleID.value(rule->id)) {
        return false;
    }
    *held = rule;
    return true;
}

QList<AutomationRule> RuleTriggerIndex::rules(const RuleTriggerEvent& event) const {
    const QList<QUuid> ids = ruleIDsBySubscriptionKey.value(event.subscriptionKey);
    if (isScriptTrigger(event.componentKey)) {
        const auto& values = event.payload.values;
        const auto parameter = values.find(event.componentKey.rawValue() + QStringLiteral(".parameter"));
        const QString* text = parameter == values.end() ? nullptr : parameter->second.asString();
        if (const auto named = text ? uuidFromText(text->trimmed()) : std::nullopt) {
            const auto found = rulesByID.constFind(*named);
            if (found != rulesByID.cend() && ids.contains(*named)) {
                return {**found};
            }
            return {};
        }
    }
    QList<AutomationRule> result;
    for (const QUuid& id : ids) {
        const auto found = rulesByID.constFind(id);
        if (found != rulesByID.cend()) {
            result.append(**found);
        }
    }
    return result;
}

RuleTriggerSubscriptionKeySet RuleTriggerIndex::subscriptionKeys(const QUuid& id) const {
    const QList<RuleTriggerSubscriptionKey> keys = subscriptionKeysByRuleID.value(id);
    return RuleTriggerSubscriptionKeySet(keys.cbegin(), keys.cend());
}

RuleTriggerSubscriptionKeySet RuleTriggerIndex::allSubscriptionKeys() const {
    RuleTriggerSubscriptionKeySet keys;
    keys.reserve(ruleIDsBySubscriptionKey.size());
    for (auto it = ruleIDsBySubscriptionKey.cbegin(); it != ruleIDsBySubscriptionKey.cend(); ++it) {
        keys.insert(it.key());
    }
    return keys;
}

bool operator==(const RuleTriggerIndex& a, const RuleTriggerIndex& b) {
    if (a.ruleIDsBySubscriptionKey != b.ruleIDsBySubscriptionKey ||
        a.subscriptionKeysByRuleID != b.subscriptionKeysByRuleID ||
        a.rulesByID.size() != b.rulesByID.size()) {
        return false;
    }
    for (auto it = a.rulesByID.cbegin(); it != a.rulesByID.cend(); ++it) {
        const auto other = b.rulesByID.constFind(it.key());
        if (other == b.rulesByID.cend() || (*other != *it && **other != **it)) {
            return false;
        }
    }
    return true;
}

RuleTriggerSubscriptionKeySet
RuleTriggerIndex::subscriptionKeysOf(const QSet<RuleComponentKey>& components) const {
    RuleTriggerSubscriptionKeySet keys;
    for (auto it = ruleIDsBySubscriptionKey.cbegin(); it != ruleIDsBySubscriptionKey.cend(); ++it) {
        if (components.contains(it.key().componentKey)) {
            keys.insert(it.key());
        }
    }
    return keys;
}

UuidSet RuleTriggerIndex::ruleIDsListeningThrough(const QSet<RuleComponentKey>& components) const {
    UuidSet ids;
    for (auto it = ruleIDsBySubscriptionKey.cbegin(); it != ruleIDsBySubscriptionKey.cend(); ++it) {
        if (components.contains(it.key().componentKey)) {
            ids.unite(UuidSet(it->cbegin(), it->cend()));
        }
    }
    return ids;
}

} // namespace mivo
