#include "store/rule_store.h"

#include <algorithm>

namespace mivo {

namespace {

void cancelTask(std::unique_ptr<CancellationSource>& task) {
    if (auto running = std::move(task)) {
        running->cancel();
    }
}

bool sameTitle(const QString& a, const QString& b) {
    // Canonically equivalent texts (composed or decomposed accents) count as the same title.
    return a == b || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

} // namespace

bool RuleStore::renameRule(const QUuid& ruleID, const QString& title) {
    const QString trimmed = title.trimmed();
    const auto index = indexOf(ruleID);
    if (trimmed.isEmpty() || !index || sameTitle(m_rules[*index].title, trimmed)) {
        return false;
    }
    const AutomationRule before = m_rules[*index];
    AutomationRule renamed = before;
    renamed.title = trimmed;
    renamed.metadata.markUpdated(m_clock);
    storeRuleEdit(std::move(renamed), *index, false);
    m_undo->record(before);
    return true;
}

bool RuleStore::setRuleEnabled(const QUuid& ruleID, bool enabled) {
    const auto index = indexOf(ruleID);
    if (!index || m_rules[*index].isEnabled == enabled) {
        return false;
    }
    m_rules[*index].isEnabled = enabled;
    // No other rule's validity depends on the switch: it is handed on as a single edit.
    m_pendingEditedRuleIDs.insert(ruleID);
    emitChanged({ruleID, false});
    scheduleEditFanout(kEditFanoutDelay);
    return true;
}

void RuleStore::renameGroup(const QUuid& groupID, const QString& title) {
    const QString trimmed = title.trimmed();
    const auto group =
        std::find_if(m_groups.begin(), m_groups.end(), [&](const RuleGroup& g) { return g.id == groupID; });
    if (trimmed.isEmpty() || group == m_groups.end() || sameTitle(group->title, trimmed)) {
        return;
    }
    group->title = trimmed;
    group->metadata.markUpdated(m_clock);
    emit changed();
    m_validation->update(m_rules);
    scheduleSave();
}

std::vector<QUuid> RuleStore::setGroupRulesEnabled(const QUuid& groupID, bool enabled) {
    std::vector<QUuid> switched;
    std::vector<AutomationRule> rules = m_rules;
    for (AutomationRule& rule : rules) {
        if (rule.metadata.groupID == groupID && rule.isEnabled != enabled) {
            rule.isEnabled = enabled;
            switched.push_back(rule.id);
        }
    }
    if (switched.empty()) {
        return switched;
    }
    m_rules = std::move(rules);
    emit changed();
    m_validation->update(m_rules);
    m_persistence->scheduleSave([this] { return currentFile(); }, true);
    syncRuntime();
    return switched;
}

bool RuleStore::deleteRule(const QUuid& ruleID) {
    if (!indexOf(ruleID)) {
        return false;
    }
    commitPendingGroupDeletion();
    commitPendingRuleDeletion();
    // The commits change no rule list, but look the rule up again all the same.
    const std::size_t index = *indexOf(ruleID);
    AutomationRule removed = std::move(m_rules[index]);
    m_rules.erase(m_rules.begin() + std::ptrdiff_t(index));
    const bool wasSelected = m_selectedRuleID == ruleID;
    m_pendingRuleDeletion = PendingRuleDeletion{QUuid::createUuid(), std::move(removed), index, wasSelected};
    if (wasSelected) {
        // By position in the list, not in the sidebar: the rule that followed, or the new last.
        m_selectedRuleID =
            m_rules.empty() ? std::nullopt : std::optional(m_rules[std::min(index, m_rules.size() - 1)].id);
        persistSelectedRuleID();
    }
    emit changed();
    m_validation->update(m_rules);
    syncRuntime();
    schedulePendingRuleDeletionCommit();
    return true;
}

std::optional<QUuid> RuleStore::undoRuleDeletion() {
    cancelTask(m_pendingRuleDeletionTask);
    if (!m_pendingRuleDeletion) {
        return std::nullopt;
    }
    PendingRuleDeletion deletion = std::move(*m_pendingRuleDeletion);
    m_pendingRuleDeletion.reset();
    const QUuid id = deletion.rule.id;
    const std::size_t index = std::min(deletion.originalIndex, m_rules.size());
    m_rules.insert(m_rules.begin() + std::ptrdiff_t(index), std::move(deletion.rule));
    if (deletion.wasSelected) {
        m_selectedRuleID = id;
        persistSelectedRuleID();
    }
    emit changed();
    handOverStructuralChange();
    return id;
}

void RuleStore::commitPendingRuleDeletion() {
    cancelTask(m_pendingRuleDeletionTask);
    if (!m_pendingRuleDeletion) {
        return;
    }
    const QUuid id = m_pendingRuleDeletion->rule.id;
    m_pendingRuleDeletion.reset();
    m_undo->removeHistory(id);
    m_validation->removeValidation(id);
    emit changed();
    handOverStructuralChange();
}

void RuleStore::deleteGroup(const QUuid& groupID) {
    if (std::none_of(m_groups.begin(), m_groups.end(), [&](const RuleGroup& g) { return g.id == groupID; })) {
        return;
    }
    commitPendingRuleDeletion();
    commitPendingGroupDeletion();
    const auto group =
        std::find_if(m_groups.begin(), m_groups.end(), [&](const RuleGroup& g) { return g.id == groupID; });
    PendingGroupDeletion deletion{QUuid::createUuid(), *group, std::size_t(group - m_groups.begin()), {}, {}};
    const std::vector<AutomationRule> rulesBefore = m_rules;
    const std::vector<RuleGroup> groupsBefore = m_groups;
    dissolveGroup(groupID);
    // Dissolving rewrites whole lists; keep only what it actually changed.
    for (const AutomationRule& before : rulesBefore) {
        const AutomationRule* after = findRule(before.id);
        if (after && (after->metadata.groupID != before.metadata.groupID ||
                      after->metadata.groupOrder != before.metadata.groupOrder ||
                      after->metadata.rootOrder != before.metadata.rootOrder)) {
            deletion.previousPlacements.push_back(
                {before.id, before.metadata.groupID, before.metadata.groupOrder, before.metadata.rootOrder});
        }
    }
    for (const RuleGroup& before : groupsBefore) {
        for (const RuleGroup& after : m_groups) {
            if (after.id == before.id && after.metadata.rootOrder != before.metadata.rootOrder) {
                deletion.previousGroupRootOrders.insert(before.id, before.metadata.rootOrder);
            }
        }
    }
    m_pendingGroupDeletion = std::move(deletion);
    // Announced only now, so that listeners already see the deletion that the toast offers to undo.
    emit changed();
    m_validation->update(m_rules);
    syncRuntime();
    schedulePendingGroupDeletionCommit();
}

void RuleStore::undoGroupDeletion() {
    cancelTask(m_pendingGroupDeletionTask);
    if (!m_pendingGroupDeletion) {
        return;
    }
    PendingGroupDeletion deletion = std::move(*m_pendingGroupDeletion);
    m_pendingGroupDeletion.reset();
    for (const RulePlacement& placement : deletion.previousPlacements) {
        if (const auto index = indexOf(placement.ruleID)) {
            RuleMetadata& metadata = m_rules[*index].metadata;
            metadata.groupID = placement.groupID;
            metadata.groupOrder = placement.groupOrder;
            metadata.rootOrder = placement.rootOrder;
        }
    }
    for (RuleGroup& group : m_groups) {
        if (const auto order = deletion.previousGroupRootOrders.constFind(group.id);
            order != deletion.previousGroupRootOrders.cend()) {
            group.metadata.rootOrder = *order;
        }
    }
    const std::size_t index = std::min(deletion.originalIndex, m_groups.size());
    m_groups.insert(m_groups.begin() + std::ptrdiff_t(index), std::move(deletion.group));
    emit changed();
    handOverStructuralChange();
}

void RuleStore::commitPendingGroupDeletion() {
    cancelTask(m_pendingGroupDeletionTask);
    if (!m_pendingGroupDeletion) {
        return;
    }
    m_pendingGroupDeletion.reset();
    emit changed();
    handOverStructuralChange();
}

void RuleStore::schedulePendingRuleDeletionCommit() {
    cancelTask(m_pendingRuleDeletionTask);
    if (m_pendingRuleDeletion) {
        m_pendingRuleDeletionTask = std::make_unique<CancellationSource>();
        [[maybe_unused]] auto running =
            commitDeletionLater(false, m_pendingRuleDeletion->id, m_pendingRuleDeletionTask->token());
    }
}

void RuleStore::schedulePendingGroupDeletionCommit() {
    cancelTask(m_pendingGroupDeletionTask);
    if (m_pendingGroupDeletion) {
        m_pendingGroupDeletionTask = std::make_unique<CancellationSource>();
        [[maybe_unused]] auto running =
            commitDeletionLater(true, m_pendingGroupDeletion->id, m_pendingGroupDeletionTask->token());
    }
}

QCoro::Task<void> RuleStore::commitDeletionLater(bool ofGroup, QUuid deletionID, CancellationToken token) {
    try {
        co_await m_clock.sleep(kDeletionUndoPeriod, token);
    } catch (const CancellationError&) {
        co_return;
    }
    // The store cancels its timers when it goes, so a finished sleep finds it alive; the
    // identifier keeps a timer from committing a later deletion.
    if (token.isCancelled()) {
        co_return;
    }
    if (ofGroup && m_pendingGroupDeletion && m_pendingGroupDeletion->id == deletionID) {
        commitPendingGroupDeletion();
    } else if (!ofGroup && m_pendingRuleDeletion && m_pendingRuleDeletion->id == deletionID) {
        commitPendingRuleDeletion();
    }
}

void RuleStore::dropPendingDeletions() {
    cancelTask(m_pendingRuleDeletionTask);
    cancelTask(m_pendingGroupDeletionTask);
    m_pendingRuleDeletion.reset();
    m_pendingGroupDeletion.reset();
}

} // namespace mivo
