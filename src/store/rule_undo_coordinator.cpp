#include "store/rule_undo_coordinator.h"

#include "platform/clock.h"

namespace mivo {

RuleUndoCoordinator::RuleUndoCoordinator(const Clock& clock, int maximumDepth,
                                         std::chrono::milliseconds coalescingInterval, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_maximumDepth(maximumDepth)
    , m_coalescingInterval(coalescingInterval) {}

void RuleUndoCoordinator::record(const AutomationRule& before) {
    History& history = m_historiesByRuleID[before.id];
    const QDateTime now = m_clock.now();
    // A negative gap (the wall clock was set back) still merges: the edits were made in one go.
    const bool merges = m_activeCoalescingKey && history.lastCoalescingKey == m_activeCoalescingKey &&
                        history.lastCoalescedEditAt &&
                        history.lastCoalescedEditAt->msecsTo(now) <= m_coalescingInterval.count();
    if (!merges) {
        history.undoStack.push_back(before);
        while (int(history.undoStack.size()) > m_maximumDepth) {
            history.undoStack.pop_front();
        }
    }
    history.redoStack.clear();
    history.lastCoalescingKey = m_activeCoalescingKey;
    history.lastCoalescedEditAt = m_activeCoalescingKey ? std::optional(now) : std::nullopt;
    emit changed();
}

namespace {

std::optional<AutomationRule> step(UuidHash<RuleUndoCoordinator::History>& histories,
                                   const AutomationRule& current, bool backwards) {
    auto it = histories.find(current.id);
    if (it == histories.end()) {
        return std::nullopt;
    }
    auto& from = backwards ? it->undoStack : it->redoStack;
    auto& to = backwards ? it->redoStack : it->undoStack;
    if (from.empty()) {
        return std::nullopt;
    }
    AutomationRule snapshot = std::move(from.back());
    from.pop_back();
    to.push_back(current);
    // The next edit starts a step of its own, even under the same key.
    it->lastCoalescingKey.reset();
    it->lastCoalescedEditAt.reset();
    return snapshot;
}

} // namespace

std::optional<AutomationRule> RuleUndoCoordinator::undo(const AutomationRule& current) {
    auto snapshot = step(m_historiesByRuleID, current, true);
    if (snapshot) {
        emit changed();
    }
    return snapshot;
}

std::optional<AutomationRule> RuleUndoCoordinator::redo(const AutomationRule& current) {
    auto snapshot = step(m_historiesByRuleID, current, false);
    if (snapshot) {
        emit changed();
    }
    return snapshot;
}

bool RuleUndoCoordinator::canUndo(const QUuid& ruleID) const {
    const auto it = m_historiesByRuleID.constFind(ruleID);
    return it != m_historiesByRuleID.cend() && !it->undoStack.empty();
}

bool RuleUndoCoordinator::canRedo(const QUuid& ruleID) const {
    const auto it = m_historiesByRuleID.constFind(ruleID);
    return it != m_historiesByRuleID.cend() && !it->redoStack.empty();
}

void RuleUndoCoordinator::retainHistories(const UuidSet& ruleIDs) {
    const auto before = m_historiesByRuleID.size();
    for (auto it = m_historiesByRuleID.begin(); it != m_historiesByRuleID.end();) {
        it = ruleIDs.contains(it.key()) ? std::next(it) : m_historiesByRuleID.erase(it);
    }
    if (m_historiesByRuleID.size() != before) {
        emit changed();
    }
}

void RuleUndoCoordinator::removeAllHistories() {
    if (!m_historiesByRuleID.isEmpty()) {
        m_historiesByRuleID.clear();
        emit changed();
    }
}

void RuleUndoCoordinator::removeHistory(const QUuid& ruleID) {
    if (m_historiesByRuleID.remove(ruleID)) {
        emit changed();
    }
}

} // namespace mivo
