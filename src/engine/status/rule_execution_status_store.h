#pragma once

#include "engine/records/rule_logger_completed_execution.h"
#include "engine/records/rule_logger_stored_entry.h"
#include "engine/status/rule_execution_activity_snapshot.h"
#include "engine/status/rule_execution_canvas_snapshot.h"
#include "engine/status/rule_execution_inspection.h"
#include "engine/status/rule_execution_snapshot.h"
#include "engine/status/rule_execution_status.h"
#include "platform/uuid_key.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QUuid>
#include <optional>
#include <vector>

namespace mivo {

/// Why an enabled rule's trigger does not listen: the failure of the trigger provider it
/// listens through, as that provider worded it ("The global hotkey could not be registered.").
struct RuleTriggerArmingFailure {
    /// The component key of the failed provider.
    QString componentKey;
    QString code;
    QString message;

    friend bool operator==(const RuleTriggerArmingFailure&, const RuleTriggerArmingFailure&) = default;
};

/// How rules run, as the interface shows it: per rule the last finished run, the runs in
/// progress with their item statuses and phase, the log entries that arrived for those runs,
/// the rule whose status control the pointer rests on and the run the user inspects; and the
/// rules whose trigger could not be armed, with why.
///
/// Main thread only. The runtime reaches the updates through RuleExecutionStatusUpdateQueue
/// (or directly on the main thread for stop marking, clearing and reset). Reports about a
/// rule or run the store does not hold are dropped; no operation fails.
///
/// Every write of one of the six observable fields emits `changed` once, after the write, also
/// when the value stayed the same; the operations avoid writes only where noted. While a
/// `Batch` is open, each field written emits `changed` once, when the last batch closes, in
/// the order the fields were first written.
class RuleExecutionStatusStore final : public QObject {
    Q_OBJECT
public:
    enum class Field { snapshots, activities, hoveredRuleID, inspection, liveEntries, triggerFailures };
    Q_ENUM(Field)

    using SnapshotMap = UuidHash<RuleExecutionSnapshot>;
    /// Rule → run → activity. A rule never maps to an empty inner map.
    using ActivityMap = UuidHash<UuidHash<RuleExecutionActivitySnapshot>>;
    /// Run → its entries in arrival order, no two with the same step.
    using LiveEntryMap = UuidHash<QList<RuleLoggerStoredEntry>>;
    /// Rule → why its trigger could not be armed.
    using TriggerFailureMap = UuidHash<RuleTriggerArmingFailure>;

    explicit RuleExecutionStatusStore(QObject* parent = nullptr);

    /// Holds back `changed` while it is open (see above); batches may nest.
    class Batch {
    public:
        explicit Batch(RuleExecutionStatusStore& store);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        RuleExecutionStatusStore& m_store;
    };

    const SnapshotMap& snapshots() const { return m_snapshots; }
    const ActivityMap& activities() const { return m_activities; }
    const std::optional<QUuid>& hoveredRuleID() const { return m_hoveredRuleID; }
    const std::optional<RuleExecutionInspection>& inspection() const { return m_inspection; }
    const LiveEntryMap& liveEntriesByExecutionID() const { return m_liveEntries; }
    const TriggerFailureMap& triggerFailures() const { return m_triggerFailures; }
    std::optional<RuleTriggerArmingFailure> triggerFailure(const QUuid& ruleID) const;

    std::optional<RuleExecutionSnapshot> snapshot(const QUuid& ruleID) const;
    /// The rule's run in progress that started last; among runs started at the same instant,
    /// the one whose upper-case identifier text is greatest.
    std::optional<RuleExecutionActivitySnapshot> latestActivity(const QUuid& ruleID) const;
    std::optional<RuleExecutionActivitySnapshot> activity(const QUuid& ruleID,
                                                          const QUuid& executionID) const;
    /// The latest run in progress, else the last finished run.
    std::optional<RuleExecutionStatus> status(const QUuid& ruleID) const;
    /// The run in progress, else the rule's last finished run when it is that run.
    std::optional<RuleExecutionStatus> executionStatus(const QUuid& ruleID, const QUuid& executionID) const;
    /// What the canvas draws of the rule: the inspected run when the rule is inspected, else
    /// its current status while hovered, else nothing.
    std::optional<RuleExecutionCanvasSnapshot> canvasSnapshot(const QUuid& ruleID) const;

    /// The pointer entered (true) or left (false) the rule's status control. Leaving one
    /// rule's control never clears another rule's hover.
    void setHovered(const QUuid& ruleID, bool isHovered);
    /// Inspects the rule's current run (no run when it has no status).
    void inspectLatestExecution(const QUuid& ruleID);
    /// Moves an inspection, if any, to the rule's current run.
    void retargetInspection(const QUuid& ruleID);
    void clearInspection();

    /// A run began (phase `running`); an inspection of the rule follows it.
    void beginExecution(const QUuid& ruleID, const QUuid& executionID, const QDateTime& startedAt,
                        const RuleExecutionItemStatusMap& itemStatuses);
    /// Sets an item's status (and the phase when one is given). A `stopped` item keeps that
    /// status for the rest of the run.
    void updateItemStatus(const QUuid& ruleID, const QUuid& executionID,
                          const std::optional<RuleExecutionActivityPhase>& phase,
                          const RuleExecutionItemID& item, RuleExecutionItemStatus status);
    /// Shows every item in progress as `stopped`.
    void markExecutionStopping(const QUuid& ruleID, const QUuid& executionID);
    /// Keeps the run as the rule's snapshot when its result is finished, unless the stored
    /// snapshot started later, or at the same instant and ended no earlier.
    void storeCompletedExecution(RuleLoggerCompletedExecution completed,
                                 const RuleExecutionItemStatusMap& itemStatuses);
    /// Forgets a run in progress and its live entries.
    void removeActivity(const QUuid& ruleID, const QUuid& executionID);
    /// Keeps an entry of a run in progress; a repeated step of the run is dropped. An entry
    /// given by reference is copied only when it is kept.
    void appendLiveEntry(RuleLoggerStoredEntry&& entry);
    void appendLiveEntry(const RuleLoggerStoredEntry& entry);
    /// Forgets everything shown of the rules: snapshots, runs, entries, hover and inspection.
    void clearStatuses(const UuidSet& ruleIDs);
    /// Forgets everything (the runtime shut down).
    void reset();
    /// The rules whose trigger the runtime's last arming could not arm; written only when it
    /// differs. Runs and their clearing leave it alone.
    void setTriggerFailures(TriggerFailureMap failures);
    /// The runtime has armed the rules anew (its trigger failures, changed or not, are in):
    /// emits `triggersArmed`.
    void announceTriggersArmed();
    /// Stores the activity under its rule and run.
    void storeActivity(const RuleExecutionActivitySnapshot& activity);

    /// What the update queue runs for a run that completed: the snapshot first, then the
    /// removal of its activity.
    void applyCompletedExecution(RuleLoggerCompletedExecution completed,
                                 const RuleExecutionItemStatusMap& itemStatuses);
    /// A run that ended without a completed run to show.
    void applyEndedExecution(const QUuid& ruleID, const QUuid& executionID);
    void applyLiveEntry(RuleLoggerStoredEntry&& entry) { appendLiveEntry(std::move(entry)); }
    void applyLiveEntry(const RuleLoggerStoredEntry& entry) { appendLiveEntry(entry); }
    void applyClearStatuses(const UuidSet& ruleIDs) { clearStatuses(ruleIDs); }

signals:
    void changed(mivo::RuleExecutionStatusStore::Field field);
    /// After every arming of the runtime, whether or not a trigger failure changed.
    void triggersArmed();

private:
    /// Emits `changed`, or keeps the field for the end of the open batch.
    void notifyChanged(Field field);
    /// The live entries `entry` joins, or nullptr when it is not kept (no such run in progress,
    /// or its step already held).
    QList<RuleLoggerStoredEntry>* liveEntriesTaking(const RuleLoggerStoredEntry& entry);
    void setInspection(std::optional<RuleExecutionInspection> inspection);
    void setHoveredRuleID(std::optional<QUuid> ruleID);
    std::optional<RuleExecutionCanvasSnapshot> canvasSnapshot(const RuleExecutionStatus& status,
                                                              bool isInspecting) const;

    int m_batchDepth = 0;
    /// The fields written in the open batch, in the order first written.
    std::vector<Field> m_batchedFields;
    SnapshotMap m_snapshots;
    ActivityMap m_activities;
    std::optional<QUuid> m_hoveredRuleID;
    std::optional<RuleExecutionInspection> m_inspection;
    LiveEntryMap m_liveEntries;
    TriggerFailureMap m_triggerFailures;
};

} // namespace mivo
