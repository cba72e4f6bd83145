#include "engine/records/rule_logger_notifications.h"
#include "engine/status/rule_execution_status_update_queue.h"
#include "platform/notification_hub.h"
#include "status_fixtures.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

using namespace mivo;
using namespace mivo::test;

namespace {

const QUuid kRule = QUuid::createUuid();

RuleExecutionItemID item() { return {QUuid::createUuid(), QUuid::createUuid()}; }

void runQueuedCalls() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
    }
}

struct QueueFixture : ::testing::Test {
    NotificationHub hub;
    RuleExecutionStatusStore store;
    RuleExecutionStatusUpdateQueue queue{store, hub};
};

} // namespace

TEST_F(QueueFixture, ARunReportedInOrderEndsWithItsSnapshotAndNoLiveActivity) {
    const QUuid run = QUuid::createUuid();
    const RuleExecutionItemID a = item(), b = item();
    queue.enqueueBeginExecution(kRule, run, at(0), {});
    queue.enqueueItemStatus(kRule, run, std::nullopt, a, RuleExecutionItemStatus::running);
    queue.enqueueItemStatus(kRule, run,
                            RuleExecutionActivityPhase::delaying(2, RuleExecutionDurationUnit::seconds), b,
                            RuleExecutionItemStatus::delaying);
    queue.enqueueItemStatus(kRule, run, std::nullopt, a, RuleExecutionItemStatus::succeeded);
    queue.enqueueCompletedExecution(completedRun(kRule, run, 0, 3),
                                    {{a, RuleExecutionItemStatus::succeeded}});
    EXPECT_FALSE(store.snapshot(kRule)) << "nothing runs before the main loop turns";

    runQueuedCalls();
    ASSERT_TRUE(store.snapshot(kRule));
    EXPECT_EQ(store.snapshot(kRule)->executionID, run);
    EXPECT_FALSE(store.activities().contains(kRule));
}

TEST_F(QueueFixture, UpdatesSentDuringABatchFormTheNextBatchOfTheSameDrain) {
    std::vector<int> ran;
    queue.enqueue([&] {
        ran.push_back(1);
        queue.enqueue([&] { ran.push_back(3); });
    });
    queue.enqueue([&] { ran.push_back(2); });
    // One delivery of the calls posted so far: a second drain would be posted and wait.
    QCoreApplication::sendPostedEvents(&queue, QEvent::MetaCall);
    EXPECT_EQ(ran, (std::vector{1, 2, 3}));

    queue.enqueue([&] { ran.push_back(4); });
    runQueuedCalls();
    EXPECT_EQ(ran, (std::vector{1, 2, 3, 4})) << "a finished drain is started again";
}

TEST_F(QueueFixture, AnUnfinishedCompletionStillRemovesTheRunAndItsEntries) {
    const QUuid earlier = QUuid::createUuid();
    const QUuid run = QUuid::createUuid();
    queue.enqueueCompletedExecution(completedRun(kRule, earlier, 0, 1), {});
    queue.enqueueBeginExecution(kRule, run, at(5), {});
    queue.enqueueLiveEntry(liveEntry(kRule, run, 1));
    runQueuedCalls();
    ASSERT_EQ(store.liveEntriesByExecutionID().value(run).size(), 1);

    queue.enqueueCompletedExecution(completedRun(kRule, run, 5, 9, false), {});
    runQueuedCalls();
    EXPECT_FALSE(store.activities().contains(kRule));
    EXPECT_FALSE(store.liveEntriesByExecutionID().contains(run));
    EXPECT_EQ(store.snapshot(kRule)->executionID, earlier);
}

TEST_F(QueueFixture, RecordedEntriesArriveFromAnyThreadAndOtherPayloadsAreIgnored) {
    const QUuid run = QUuid::createUuid();
    queue.enqueueBeginExecution(kRule, run, at(0), {});
    runQueuedCalls();

    StoreChanges changes(store);
    hub.post(kRuleLoggerDidRecordEntry, {});
    hub.post(kRuleLoggerDidRecordEntry, {{kRuleLoggerEntryPayloadKey, QStringLiteral("not an entry")}});
    runQueuedCalls();
    EXPECT_TRUE(changes.fields.empty());

    std::unique_ptr<QThread> logger(QThread::create([&] {
        hub.post(kRuleLoggerDidRecordEntry, ruleLoggerEntryPayload(liveEntry(kRule, run, 1)));
        hub.post(kRuleLoggerDidRecordEntry, ruleLoggerEntryPayload(liveEntry(kRule, run, 2)));
    }));
    logger->start();
    logger->wait();
    runQueuedCalls();
    const auto entries = store.liveEntriesByExecutionID().value(run);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].execution.step, 1);
    EXPECT_EQ(entries[1].execution.step, 2);
}

TEST_F(QueueFixture, ClearingGoesThroughTheQueue) {
    const QUuid run = QUuid::createUuid();
    queue.enqueueBeginExecution(kRule, run, at(0), {});
    queue.enqueueClearStatuses({kRule});
    queue.enqueueBeginExecution(kRule, QUuid::createUuid(), at(1), {});
    queue.enqueueEndedExecution(kRule, run);
    runQueuedCalls();
    ASSERT_EQ(store.activities().value(kRule).size(), 1);
    EXPECT_FALSE(store.activities().value(kRule).contains(run));
}
