#include "model/document/rule_navigation_ordering.h"
#include "store/rule_store.h"

#include <algorithm>

namespace mivo {

std::vector<RootListEntry> RuleStore::rootListEntries(const std::optional<QUuid>& excluding) const {
    using RootItem = RuleNavigationOrdering::RootItem;
    std::vector<RootItem> items;
    for (const AutomationRule& rule : m_rules) {
        if (!rule.metadata.groupID && rule.id != excluding) {
            items.push_back(RootItem::rule(rule));
        }
    }
    for (const RuleGroup& group : m_groups) {
        items.push_back(RootItem::group(group));
    }
    std::stable_sort(items.begin(), items.end(), RuleNavigationOrdering::rootItemPrecedes);
    std::vector<RootListEntry> entries;
    entries.reserve(items.size());
    for (const RootItem& item : items) {
        entries.push_back(item.asRule() ? RootListEntry::rule(item.id(), item.sortOrder())
                                        : RootListEntry::group(item.id(), item.sortOrder()));
    }
    return entries;
}

std::vector<QUuid> RuleStore::groupRuleIDs(const QUuid& groupID,
                                           const std::optional<QUuid>& excluding) const {
    std::vector<const AutomationRule*> members;
    for (const AutomationRule& rule : m_rules) {
        if (rule.metadata.groupID == groupID && rule.id != excluding) {
            members.push_back(&rule);
        }
    }
    std::stable_sort(members.begin(), members.end(), [](const AutomationRule* a, const AutomationRule* b) {
        return RuleNavigationOrdering::groupRulePrecedes(*a, *b);
    });
    std::vector<QUuid> ids;
    ids.reserve(members.size());
    for (const AutomationRule* rule : members) {
        ids.push_back(rule->id);
    }
    return ids;
}

std::optional<std::size_t> RuleStore::indexOf(const QUuid& ruleID) const {
    // Rule identifiers are unique in the store (a rules file with two alike is refused): the
    // rule at the place of the last find is the one asked for when its identifier matches.
    if (m_lastFoundIndex < m_rules.size() && m_rules[m_lastFoundIndex].id == ruleID) {
        return m_lastFoundIndex;
    }
    const auto it =
        std::find_if(m_rules.begin(), m_rules.end(), [&](const auto& rule) { return rule.id == ruleID; });
    if (it == m_rules.end()) {
        return std::nullopt;
    }
    m_lastFoundIndex = std::size_t(it - m_rules.begin());
    return m_lastFoundIndex;
}

const AutomationRule* RuleStore::findRule(const QUuid& ruleID) const {
    const auto index = indexOf(ruleID);
    return index ? &m_rules[*index] : nullptr;
}

std::optional<AutomationRule> RuleStore::rule(const QUuid& ruleID) const {
    const AutomationRule* found = findRule(ruleID);
    return found ? std::optional(*found) : std::nullopt;
}

std::optional<QString> RuleStore::ruleTitle(const QUuid& ruleID) const {
    const AutomationRule* found = findRule(ruleID);
    return found ? std::optional(found->title) : std::nullopt;
}

std::optional<RuleBinding> RuleStore::ruleBinding(const QUuid& ruleID) {
    return findRule(ruleID) ? std::optional(RuleBinding(this, ruleID, m_clock)) : std::nullopt;
}

namespace {

bool hasEditableChanges(const AutomationRule& stored, const AutomationRule& edited) {
    return stored.title != edited.title || stored.isEnabled != edited.isEnabled ||
           stored.startBehavior != edited.startBehavior ||
           stored.notificationBehavior != edited.notificationBehavior || stored.ruleData != edited.ruleData;
}

} // namespace

void RuleStore::updateRule(const QUuid& ruleID, AutomationRule rule) {
    const auto index = indexOf(ruleID);
    if (!index || !hasEditableChanges(m_rules[*index], rule)) {
        return;
    }
    // The undo step is recorded once the edit is stored: its change notice is heard by views
    // that read the rule back, and they must read the edited one.
    AutomationRule before = m_rules[*index];
    rule.metadata.markUpdated(m_clock);
    const bool structureChanged = !rule.ruleData.hasSameStructure(before.ruleData);
    storeRuleEdit(std::move(rule), *index, structureChanged);
    m_undo->record(before);
}

void RuleStore::replaceRules(std::vector<AutomationRule> rules) {
    m_rules = std::move(rules);
    m_requiresFullEditFanout = true;
    emit changed();
    scheduleEditFanout(kEditFanoutDelay);
}

void RuleStore::undoRuleEdit(const QUuid& ruleID) { applyHistoryStep(ruleID, true); }

void RuleStore::redoRuleEdit(const QUuid& ruleID) { applyHistoryStep(ruleID, false); }

void RuleStore::applyHistoryStep(const QUuid& ruleID, bool backwards) {
    const auto index = indexOf(ruleID);
    if (!index) {
        return;
    }
    std::optional<AutomationRule> snapshot =
        backwards ? m_undo->undo(m_rules[*index]) : m_undo->redo(m_rules[*index]);
    if (!snapshot) {
        return;
    }
    snapshot->metadata.markUpdated(m_clock);
    m_rules[*index] = std::move(*snapshot);
    m_pendingEditedRuleIDs.insert(ruleID);
    emitChanged({ruleID, false});
    scheduleEditFanout(kEditFanoutDelay);
}

RuleNode RuleStore::emptyRuleTree() {
    RuleNode action;
    action.id = QUuid::createUuid();
    action.kind = RuleNodeKind::action;
    action.title = QStringLiteral("Do");
    RuleNode trigger;
    trigger.id = QUuid::createUuid();
    trigger.kind = RuleNodeKind::trigger;
    trigger.title = QStringLiteral("When");
    trigger.children.push_back(std::move(action));
    return trigger;
}

AutomationRule RuleStore::placeholderRule(const QUuid& ruleID, const Clock& clock) {
    AutomationRule rule;
    rule.id = ruleID;
    rule.title = QStringLiteral("Rule");
    rule.ruleData = emptyRuleTree();
    rule.metadata.createdAt = ruleTimestamp(clock);
    rule.metadata.updatedAt = rule.metadata.createdAt;
    return rule;
}

RuleBinding::RuleBinding(RuleStore* store, QUuid ruleID, const Clock& clock)
    : m_store(store)
    , m_ruleID(ruleID)
    , m_clock(&clock) {}

AutomationRule RuleBinding::get() const {
    if (const AutomationRule* rule = m_store ? m_store->findRule(m_ruleID) : nullptr) {
        return *rule;
    }
    return RuleStore::placeholderRule(m_ruleID, *m_clock);
}

void RuleBinding::set(AutomationRule rule) const {
    if (m_store) {
        m_store->updateRule(m_ruleID, std::move(rule));
    }
}

RulesBinding::RulesBinding(RuleStore* store)
    : m_store(store) {}

std::vector<AutomationRule> RulesBinding::get() const {
    return m_store ? m_store->rules() : std::vector<AutomationRule>{};
}

void RulesBinding::set(std::vector<AutomationRule> rules) const {
    if (m_store) {
        m_store->replaceRules(std::move(rules));
    }
}

} // namespace mivo
