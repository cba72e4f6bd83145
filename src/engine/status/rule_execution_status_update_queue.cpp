#include "engine/status/rule_execution_status_update_queue.h"

#include "engine/records/rule_logger_notifications.h"
#include "engine/status/rule_execution_status_store.h"
#include "platform/async_event.h"
#include "platform/notification_hub.h"

#include <QMutexLocker>

namespace mivo {

RuleExecutionStatusUpdateQueue::RuleExecutionStatusUpdateQueue(RuleExecutionStatusStore& store,
                                                               NotificationHub& hub, QObject* parent)
    : QObject(parent)
    , m_store(store) {
    hub.observe(kRuleLoggerDidRecordEntry, this, [this](const QVariantMap& payload) {
        // The update keeps the shared payload, not a copy of its entry: the store takes the
        // entry over when nothing else holds it by then (the writer is done with it), and
        // copies it otherwise, only if it keeps it.
        if (ruleLoggerEntryInPayload(payload)) {
            enqueue([store = &m_store, payload = QVariantMap(payload)]() mutable {
                if (RuleLoggerStoredEntry* owned = ruleLoggerEntryOwnedBy(payload)) {
                    store->applyLiveEntry(std::move(*owned));
                } else {
                    store->applyLiveEntry(*ruleLoggerEntryInPayload(payload));
                }
            });
        }
    });
}

void RuleExecutionStatusUpdateQueue::enqueue(Update update) {
    {
        const QMutexLocker lock(&m_mutex);
        m_pending.push_back(std::move(update));
        if (m_draining) {
            return;
        }
        m_draining = true;
    }
    // Queued even on the main thread: a sender goes on at once and its updates run later, in
    // order, with whatever else piled up meanwhile.
    QMetaObject::invokeMethod(this, &RuleExecutionStatusUpdateQueue::drain, Qt::QueuedConnection);
}

void RuleExecutionStatusUpdateQueue::drain() {
    for (;;) {
        {
            const QMutexLocker lock(&m_mutex);
            if (m_pending.empty()) {
                m_draining = false;
                return;
            }
            m_batch.swap(m_pending);
        }
        {
            // The views hear of each field once per batch, not once per update.
            const RuleExecutionStatusStore::Batch announceOnce(m_store);
            for (Update& update : m_batch) {
                update();
            }
        }
        m_batch.clear();
    }
}

void RuleExecutionStatusUpdateQueue::enqueueBeginExecution(const QUuid& ruleID, const QUuid& executionID,
                                                           const QDateTime& startedAt,
                                                           const RuleExecutionItemStatusMap& itemStatuses) {
    enqueue([store = &m_store, ruleID, executionID, startedAt, itemStatuses] {
        store->beginExecution(ruleID, executionID, startedAt, itemStatuses);
    });
}

void RuleExecutionStatusUpdateQueue::enqueueItemStatus(const QUuid& ruleID, const QUuid& executionID,
                                                       const std::optional<RuleExecutionActivityPhase>& phase,
                                                       const RuleExecutionItemID& item,
                                                       RuleExecutionItemStatus status) {
    enqueue([store = &m_store, ruleID, executionID, phase, item, status] {
        store->updateItemStatus(ruleID, executionID, phase, item, status);
    });
}

void RuleExecutionStatusUpdateQueue::enqueueCompletedExecution(
    RuleLoggerCompletedExecution completed, const RuleExecutionItemStatusMap& itemStatuses) {
    // Each update runs once: what it carries moves on to the store.
    enqueue([store = &m_store, completed = std::move(completed), itemStatuses]() mutable {
        store->applyCompletedExecution(std::move(completed), itemStatuses);
    });
}

void RuleExecutionStatusUpdateQueue::enqueueEndedExecution(const QUuid& ruleID, const QUuid& executionID) {
    enqueue([store = &m_store, ruleID, executionID] { store->applyEndedExecution(ruleID, executionID); });
}

void RuleExecutionStatusUpdateQueue::enqueueClearStatuses(const UuidSet& ruleIDs) {
    enqueue([store = &m_store, ruleIDs] { store->applyClearStatuses(ruleIDs); });
}

void RuleExecutionStatusUpdateQueue::enqueueLiveEntry(RuleLoggerStoredEntry entry) {
    enqueue(
        [store = &m_store, entry = std::move(entry)]() mutable { store->applyLiveEntry(std::move(entry)); });
}

void RuleExecutionStatusUpdateQueue::enqueueMarkExecutionStopping(const QUuid& ruleID,
                                                                  const QUuid& executionID) {
    enqueue([store = &m_store, ruleID, executionID] { store->markExecutionStopping(ruleID, executionID); });
}

void RuleExecutionStatusUpdateQueue::enqueueReset() {
    enqueue([store = &m_store] { store->reset(); });
}

void RuleExecutionStatusUpdateQueue::enqueueTriggerFailures(
    const UuidHash<RuleTriggerArmingFailure>& failures) {
    enqueue([store = &m_store, failures] { store->setTriggerFailures(failures); });
}

void RuleExecutionStatusUpdateQueue::enqueueTriggersArmed() {
    enqueue([store = &m_store] { store->announceTriggersArmed(); });
}

QCoro::Task<std::optional<RuleExecutionItemStatusMap>>
RuleExecutionStatusUpdateQueue::itemStatusesAfterPendingUpdates(QUuid ruleID, QUuid executionID) {
    struct Answer {
        AsyncEvent read;
        std::optional<RuleExecutionItemStatusMap> itemStatuses;
    };
    const auto answer = std::make_shared<Answer>();
    // Read in turn: the updates enqueued before this one have been applied when it runs.
    enqueue([store = &m_store, ruleID, executionID, answer] {
        if (const auto activity = store->activity(ruleID, executionID)) {
            answer->itemStatuses = activity->itemStatuses;
        }
        answer->read.set();
    });
    co_await answer->read.wait();
    co_return answer->itemStatuses;
}

} // namespace mivo
