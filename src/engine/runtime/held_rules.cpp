#include "engine/runtime/held_rules.h"

#include <algorithm>

namespace mivo {

bool HeldRules::runAlike(const AutomationRule& a, const AutomationRule& b) {
    return a.id == b.id && a.startBehavior == b.startBehavior &&
           a.notificationBehavior == b.notificationBehavior && a.ruleData == b.ruleData;
}

bool HeldRules::holdsIDsOf(const SharedAutomationRules& rules) const {
    return rules.size() == m_rules.size() &&
           std::equal(
               rules.cbegin(), rules.cend(), m_rules.cbegin(),
               [](const SharedAutomationRule& a, const SharedAutomationRule& b) { return a->id == b->id; });
}

UuidSet HeldRules::ids() const {
    UuidSet ids;
    ids.reserve(qsizetype(m_rules.size()));
    for (const SharedAutomationRule& rule : m_rules) {
        ids.insert(rule->id);
    }
    return ids;
}

std::optional<SharedAutomationRules> HeldRules::with(const SharedAutomationRules& edited) const {
    if (m_positionsByRuleID.size() != qsizetype(m_rules.size())) {
        return std::nullopt;
    }
    SharedAutomationRules rules = m_rules;
    for (const SharedAutomationRule& rule : edited) {
        const auto position = m_positionsByRuleID.constFind(rule->id);
        if (position == m_positionsByRuleID.cend()) {
            return std::nullopt;
        }
        rules[std::size_t(*position)] = rule;
    }
    return rules;
}

void HeldRules::compare(const QUuid& id, const AutomationRule* before, const AutomationRule* after,
                        bool compareFields, HeldRulesChange& change) {
    if (!before || !after) {
        change.changed.insert(id);
        change.executionChanged.insert(id);
        if (compareFields) {
            change.triggersChanged.insert(id);
        }
        return;
    }
    if (before == after) {
        return;
    }
    if (compareFields && !(*before == *after)) {
        change.changed.insert(id);
        if (before->isEnabled != after->isEnabled ||
            (after->isEnabled && before->ruleData.instances != after->ruleData.instances)) {
            change.triggersChanged.insert(id);
        }
    }
    if (!runAlike(*before, *after)) {
        change.executionChanged.insert(id);
    }
}

HeldRulesChange HeldRules::take(SharedAutomationRules rules, bool compareFields) {
    HeldRulesChange change;
    if (holdsIDsOf(rules)) {
        // The same rules in the same order, as after an edit: only a rule under another pointer
        // is compared, and none is removed.
        for (std::size_t index = 0; index < rules.size(); ++index) {
            const SharedAutomationRule& before = m_rules[index];
            const SharedAutomationRule& after = rules[index];
            if (before == after) {
                continue;
            }
            compare(after->id, before.get(), after.get(), compareFields, change);
            const auto first = m_rulesByID.find(after->id);
            if (first != m_rulesByID.end() && *first == before) {
                *first = after;
            }
        }
        m_rules = std::move(rules);
        return change;
    }
    UuidHash<const AutomationRule*> oldByID;
    UuidHash<const AutomationRule*> newByID;
    oldByID.reserve(qsizetype(m_rules.size()));
    newByID.reserve(qsizetype(rules.size()));
    for (const SharedAutomationRule& rule : m_rules) {
        oldByID.insert(rule->id, rule.get());
    }
    for (const SharedAutomationRule& rule : rules) {
        newByID.insert(rule->id, rule.get());
    }
    change.idsChanged = true;
    change.kept.reserve(newByID.size());
    // Every rule is compared, so the change names the rules that came and went too.
    for (auto it = newByID.cbegin(); it != newByID.cend(); ++it) {
        change.kept.insert(it.key());
        compare(it.key(), oldByID.value(it.key()), it.value(), compareFields, change);
    }
    for (auto it = oldByID.cbegin(); it != oldByID.cend(); ++it) {
        if (!newByID.contains(it.key())) {
            compare(it.key(), it.value(), nullptr, compareFields, change);
        }
    }
    m_rules = std::move(rules);
    m_rulesByID.clear();
    m_rulesByID.reserve(qsizetype(m_rules.size()));
    m_positionsByRuleID.clear();
    m_positionsByRuleID.reserve(qsizetype(m_rules.size()));
    for (qsizetype position = 0; position < qsizetype(m_rules.size()); ++position) {
        const SharedAutomationRule& rule = m_rules[std::size_t(position)];
        if (!m_rulesByID.contains(rule->id)) {
            m_rulesByID.insert(rule->id, rule);
        }
        m_positionsByRuleID.insert(rule->id, position);
    }
    return change;
}

std::optional<HeldRulesChange> HeldRules::takeEdited(const SharedAutomationRules& edited) {
    // Each id held once has one place, which the edit takes.
    if (m_positionsByRuleID.size() != qsizetype(m_rules.size())) {
        return std::nullopt;
    }
    std::vector<std::size_t> positions;
    positions.reserve(edited.size());
    for (const SharedAutomationRule& rule : edited) {
        const auto position = m_positionsByRuleID.constFind(rule->id);
        if (position == m_positionsByRuleID.cend()) {
            return std::nullopt;
        }
        positions.push_back(std::size_t(*position));
    }
    HeldRulesChange change;
    change.editsOnly = true;
    for (std::size_t index = 0; index < edited.size(); ++index) {
        SharedAutomationRule& held = m_rules[positions[index]];
        const SharedAutomationRule& after = edited[index];
        if (held == after) {
            continue;
        }
        compare(after->id, held.get(), after.get(), true, change);
        held = after;
        m_rulesByID.insert(after->id, after);
    }
    return change;
}

void HeldRules::clear() {
    m_rules.clear();
    m_rulesByID.clear();
    m_positionsByRuleID.clear();
}

} // namespace mivo
