#pragma once

#include "model/document/automation_rule.h"
#include "platform/uuid_key.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>
#include <chrono>
#include <deque>
#include <optional>

namespace mivo {

class Clock;

/// A separate undo and redo history for every rule. A step is the whole rule as it was before
/// an edit, so undoing puts that snapshot back. Edits made under one coalescing key (a text
/// field's own key) at most `coalescingInterval` apart merge into one step, so a burst of
/// typing undoes at once.
///
/// Main thread. `changed` follows every change of a history.
class RuleUndoCoordinator final : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaximumDepth = 80;
    static constexpr std::chrono::milliseconds kCoalescingInterval{1000};

    struct History {
        /// Oldest first.
        std::deque<AutomationRule> undoStack;
        std::deque<AutomationRule> redoStack;
        std::optional<QString> lastCoalescingKey;
        /// When the last edit under that key was recorded; none when it had no key.
        std::optional<QDateTime> lastCoalescedEditAt;
    };

    /// `clock` gives the wall time of each edit and must outlive the coordinator.
    explicit RuleUndoCoordinator(const Clock& clock, int maximumDepth = kMaximumDepth,
                                 std::chrono::milliseconds coalescingInterval = kCoalescingInterval,
                                 QObject* parent = nullptr);

    /// Records `before`, the rule as it was before an edit.
    void record(const AutomationRule& before);
    /// The snapshot to install in place of `current`, or none when there is no step.
    std::optional<AutomationRule> undo(const AutomationRule& current);
    std::optional<AutomationRule> redo(const AutomationRule& current);
    bool canUndo(const QUuid& ruleID) const;
    bool canRedo(const QUuid& ruleID) const;
    /// Drops the history of every rule not in `ruleIDs`.
    void retainHistories(const UuidSet& ruleIDs);
    void removeAllHistories();
    void removeHistory(const QUuid& ruleID);

    /// The key the edit now being recorded may merge under. A text field sets its own key for
    /// the span of one edit and puts the previous value back afterwards.
    const std::optional<QString>& activeCoalescingKey() const { return m_activeCoalescingKey; }
    void setActiveCoalescingKey(std::optional<QString> key) { m_activeCoalescingKey = std::move(key); }

signals:
    void changed();

private:
    const Clock& m_clock;
    int m_maximumDepth;
    std::chrono::milliseconds m_coalescingInterval;
    UuidHash<History> m_historiesByRuleID;
    std::optional<QString> m_activeCoalescingKey;
};

} // namespace mivo
