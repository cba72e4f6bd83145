#pragma once

#include "engine/records/rule_logger_completed_execution.h"
#include "engine/status/rule_execution_activity_phase.h"
#include "engine/status/rule_execution_item_status_snapshot.h"
#include "platform/uuid_key.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace mivo {

class NotificationHub;
class RuleExecutionStatusStore;
struct RuleTriggerArmingFailure;

/// Carries reports about runs to the status store on the main thread, in the order they were
/// handed over, a batch at a time: the main loop is entered once per batch, not once per
/// update. Nothing is dropped or merged; every update runs exactly once. The store announces
/// each field a batch wrote once, after the batch.
///
/// Also forwards every entry the logger announces (kRuleLoggerDidRecordEntry) to the store.
///
/// Lives on the main thread; `enqueue` and the senders may be called from any thread and never
/// wait for the main thread. The store must outlive the queue.
class RuleExecutionStatusUpdateQueue final : public QObject {
    Q_OBJECT
public:
    /// Runs on the main thread, once; carries what it needs by value.
    using Update = std::function<void()>;

    RuleExecutionStatusUpdateQueue(RuleExecutionStatusStore& store, NotificationHub& hub,
                                   QObject* parent = nullptr);

    /// Appends the update and, unless a drain is under way, starts one on a later turn of the
    /// main loop. Updates that arrive while a batch runs form the next batch of the same drain.
    void enqueue(Update update);

    void enqueueBeginExecution(const QUuid& ruleID, const QUuid& executionID, const QDateTime& startedAt,
                               const RuleExecutionItemStatusMap& itemStatuses);
    void enqueueItemStatus(const QUuid& ruleID, const QUuid& executionID,
                           const std::optional<RuleExecutionActivityPhase>& phase,
                           const RuleExecutionItemID& item, RuleExecutionItemStatus status);
    void enqueueCompletedExecution(RuleLoggerCompletedExecution completed,
                                   const RuleExecutionItemStatusMap& itemStatuses);
    void enqueueEndedExecution(const QUuid& ruleID, const QUuid& executionID);
    void enqueueClearStatuses(const UuidSet& ruleIDs);
    void enqueueLiveEntry(RuleLoggerStoredEntry entry);
    void enqueueMarkExecutionStopping(const QUuid& ruleID, const QUuid& executionID);
    void enqueueReset();
    void enqueueTriggerFailures(const UuidHash<RuleTriggerArmingFailure>& failures);
    void enqueueTriggersArmed();

    /// The item statuses the store shows for the run once every update enqueued before has
    /// been applied; none when it shows no such run. Main thread.
    QCoro::Task<std::optional<RuleExecutionItemStatusMap>> itemStatusesAfterPendingUpdates(QUuid ruleID,
                                                                                           QUuid executionID);

private:
    void drain();

    RuleExecutionStatusStore& m_store;
    QMutex m_mutex;
    std::vector<Update> m_pending;
    /// Kept between batches so that its storage is reused.
    std::vector<Update> m_batch;
    bool m_draining = false;
};

} // namespace mivo
