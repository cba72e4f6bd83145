#include "engine/triggers/rule_trigger_index.h"

#include "model/catalog/rule_component_catalog.h"
#include "model/json/json_coding.h"
#include "model/validation/rule_draft_validator.h"

#include <algorithm>
#include <limits>

namespace mivo {

bool RuleTriggerIndex::isScriptTrigger(const RuleComponentKey& componentKey) {
    const QString& key = componentKey.rawValue();
    return key == u"trigger.script.apple-script" || key == u"trigger.script.python" ||
           key == u"trigger.script.shell";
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
    RuleTriggerIndex index;
    for (const AutomationRule& rule : rules) {
        index.rulesByID.insert(rule.id, rule);
        for (const RuleComponentInstance& instance : rule.ruleData.instances) {
            if (const auto key = subscriptionKey(instance, catalog)) {
                QList<QUuid>& ids = index.ruleIDsBySubscriptionKey[*key];
                if (!ids.contains(rule.id)) {
                    ids.append(rule.id);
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

void RuleTriggerIndex::update(const std::optional<AutomationRule>& rule, const QUuid& id, bool isValid,
                              const QList<QUuid>& order, const RuleComponentCatalog& catalog) {
    rulesByID.remove(id);
    for (auto it = ruleIDsBySubscriptionKey.begin(); it != ruleIDsBySubscriptionKey.end();) {
        it->removeAll(id);
        it = it->isEmpty() ? ruleIDsBySubscriptionKey.erase(it) : std::next(it);
    }
    if (!rule || !isValid || !rule->isEnabled) {
        return;
    }
    rulesByID.insert(id, *rule);
    QHash<QUuid, qsizetype> positions;
    for (qsizetype i = 0; i < order.size(); ++i) {
        positions.insert(order[i], i);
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
        if (!ids.contains(id)) {
            ids.append(id);
        }
        std::stable_sort(ids.begin(), ids.end(), [&](const QUuid& left, const QUuid& right) {
            return position(left) < position(right);
        });
    }
}

QList<AutomationRule> RuleTriggerIndex::rules(const RuleTriggerEvent& event) const {
    const QList<QUuid> ids = ruleIDsBySubscriptionKey.value(event.subscriptionKey);
    if (isScriptTrigger(event.componentKey)) {
        const auto& values = event.payload.values;
        const auto parameter = values.find(event.componentKey.rawValue() + QStringLiteral(".parameter"));
        const QString* text = parameter == values.end() ? nullptr : parameter->second.asString();
        if (const auto named = text ? uuidFromText(text->trimmed()) : std::nullopt) {
            if (rulesByID.contains(*named) && ids.contains(*named)) {
                return {rulesByID.value(*named)};
            }
            return {};
        }
    }
    QList<AutomationRule> result;
    for (const QUuid& id : ids) {
        const auto found = rulesByID.constFind(id);
        if (found != rulesByID.cend()) {
            result.append(*found);
        }
    }
    return result;
}

RuleTriggerSubscriptionKeySet RuleTriggerIndex::subscriptionKeys(const QUuid& id) const {
    RuleTriggerSubscriptionKeySet keys;
    for (auto it = ruleIDsBySubscriptionKey.cbegin(); it != ruleIDsBySubscriptionKey.cend(); ++it) {
        if (it->contains(id)) {
            keys.insert(it.key());
        }
    }
    return keys;
}

RuleTriggerSubscriptionKeySet RuleTriggerIndex::allSubscriptionKeys() const {
    RuleTriggerSubscriptionKeySet keys;
    for (auto it = ruleIDsBySubscriptionKey.cbegin(); it != ruleIDsBySubscriptionKey.cend(); ++it) {
        keys.insert(it.key());
    }
    return keys;
}

} // namespace mivo
