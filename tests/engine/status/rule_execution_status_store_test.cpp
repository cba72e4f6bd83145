#include "engine/status/rule_execution_inspection_item_id.h"
#include "engine/status/rule_execution_item_id.h"
#include "engine/status/rule_execution_status_store.h"
#include "status_fixtures.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace mivo;
using namespace mivo::test;

namespace {

using Status = RuleExecutionItemStatus;
using Field = RuleExecutionStatusStore::Field;

const QUuid kRuleA = QUuid::fromString(QStringLiteral("AAAAAAAA-0000-0000-0000-000000000001"));
const QUuid kRuleB = QUuid::fromString(QStringLiteral("BBBBBBBB-0000-0000-0000-000000000002"));
const QUuid kLow = QUuid::fromString(QStringLiteral("0B000000-0000-0000-0000-000000000000"));
const QUuid kHigh = QUuid::fromString(QStringLiteral("A0000000-0000-0000-0000-000000000000"));

RuleExecutionItemID item(int n) {
    return {QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-00000000000%1").arg(n)),
            QUuid::fromString(QStringLiteral("10000000-0000-0000-0000-00000000000%1").arg(n))};
}

} // namespace

TEST(RuleExecutionStatusStoreTest, TheLatestRunIsTheLaterStartThenTheGreaterIdentifierText) {
    RuleExecutionStatusStore store;
    store.beginExecution(kRuleA, kHigh, at(0), {});
    store.beginExecution(kRuleA, kLow, at(1), {});
    EXPECT_EQ(store.status(kRuleA)->executionID(), kLow);

    for (const auto& order : {std::pair{kLow, kHigh}, std::pair{kHigh, kLow}}) {
        RuleExecutionStatusStore tied;
        tied.beginExecution(kRuleA, order.first, at(0), {});
        tied.beginExecution(kRuleA, order.second, at(0), {});
        ASSERT_TRUE(tied.status(kRuleA)->activitySnapshot());
        EXPECT_EQ(tied.status(kRuleA)->executionID(), kHigh);
    }
}

TEST(RuleExecutionStatusStoreTest, ItemUpdatesReachOnlyLiveRunsAndStoppedItemsStayStopped) {
    RuleExecutionStatusStore store;
    StoreChanges changes(store);
    const QUuid run = QUuid::createUuid();

    store.updateItemStatus(kRuleA, run, std::nullopt, item(1), Status::running);
    EXPECT_TRUE(changes.fields.empty()) << "an update before the run began is dropped";

    store.beginExecution(kRuleA, run, at(0),
                         {{item(1), Status::running},
                          {item(2), Status::skipped},
                          {item(3), Status::notReached},
                          {item(4), Status::delaying},
                          {item(5), Status::succeeded}});
    EXPECT_EQ(store.activity(kRuleA, run)->phase, RuleExecutionActivityPhase::running());
    store.updateItemStatus(kRuleA, run, RuleExecutionActivityPhase::waitingUntil(QStringLiteral("x")),
                           item(6), Status::waitingUntil);
    store.updateItemStatus(kRuleA, run, std::nullopt, item(5), Status::succeeded);
    EXPECT_EQ(store.activity(kRuleA, run)->phase,
              RuleExecutionActivityPhase::waitingUntil(QStringLiteral("x")))
        << "an update without a phase keeps the phase";

    store.markExecutionStopping(kRuleA, run);
    store.updateItemStatus(kRuleA, run, std::nullopt, item(1), Status::succeeded);
    store.updateItemStatus(kRuleA, run, std::nullopt, item(2), Status::succeeded);
    store.updateItemStatus(kRuleA, run, std::nullopt, item(3), Status::failed);
    const RuleExecutionItemStatusMap expected{{item(1), Status::stopped},   {item(2), Status::succeeded},
                                              {item(3), Status::failed},    {item(4), Status::stopped},
                                              {item(5), Status::succeeded}, {item(6), Status::stopped}};
    EXPECT_EQ(store.activity(kRuleA, run)->itemStatuses, expected);

    store.removeActivity(kRuleA, run);
    changes.fields.clear();
    store.updateItemStatus(kRuleA, run, std::nullopt, item(1), Status::running);
    store.markExecutionStopping(kRuleA, run);
    store.removeActivity(kRuleA, run);
    EXPECT_TRUE(changes.fields.empty()) << "reports about an ended run change nothing";
    EXPECT_TRUE(store.activities().isEmpty());
}

TEST(RuleExecutionStatusStoreTest, TheSnapshotStaysWithTheRunThatStartedLast) {
    const struct {
        int storedStart, storedEnd, start, end;
        bool finished, replaces;
    } cases[] = {
        {0, 10, 5, 8, true, true},    // started later
        {5, 8, 0, 10, true, false},   // started earlier, ended later
        {0, 10, 0, 11, true, true},   // same start, ended strictly later
        {0, 10, 0, 10, true, false},  // same start, same end
        {0, 10, 0, 9, true, false},   // same start, ended earlier
        {0, 10, 5, 20, false, false}, // not a finished result
    };
    for (const auto& c : cases) {
        RuleExecutionStatusStore store;
        const QUuid first = QUuid::createUuid();
        const QUuid second = QUuid::createUuid();
        store.storeCompletedExecution(completedRun(kRuleA, first, c.storedStart, c.storedEnd), {});
        StoreChanges changes(store);
        store.storeCompletedExecution(completedRun(kRuleA, second, c.start, c.end, c.finished),
                                      {{item(1), Status::succeeded}});
        const RuleExecutionSnapshot kept = *store.snapshot(kRuleA);
        EXPECT_EQ(kept.executionID, c.replaces ? second : first)
            << c.storedStart << ' ' << c.start << ' ' << c.end;
        EXPECT_EQ(changes.fields.size(), c.replaces ? 1u : 0u);
        if (c.replaces) {
            EXPECT_EQ(kept.durationMilliseconds, (c.end - c.start) * 1000);
            EXPECT_EQ(kept.itemStatuses.value(item(1)), Status::succeeded);
            EXPECT_EQ(kept.entries.size(), 1);
        }
    }
}

TEST(RuleExecutionStatusStoreTest, LiveEntriesAreKeptOncePerStepForLiveRunsOnly) {
    RuleExecutionStatusStore store;
    const QUuid run = QUuid::createUuid();
    const QUuid other = QUuid::createUuid();
    store.appendLiveEntry(liveEntry(kRuleA, run, 1));
    EXPECT_TRUE(store.liveEntriesByExecutionID().isEmpty()) << "no live run yet";

    store.beginExecution(kRuleA, run, at(0), {});
    store.beginExecution(kRuleA, other, at(1), {});
    store.appendLiveEntry(liveEntry(kRuleA, run, 1));
    store.appendLiveEntry(liveEntry(kRuleA, other, 1));
    store.appendLiveEntry(liveEntry(kRuleA, run, 1));
    store.appendLiveEntry(liveEntry(kRuleA, run, 2));
    ASSERT_EQ(store.liveEntriesByExecutionID().value(run).size(), 2);
    EXPECT_EQ(store.liveEntriesByExecutionID().value(run)[1].execution.step, 2);
    EXPECT_EQ(store.liveEntriesByExecutionID().value(other).size(), 1);

    store.removeActivity(kRuleA, other);
    EXPECT_FALSE(store.liveEntriesByExecutionID().contains(other));
    store.removeActivity(kRuleA, run);
    EXPECT_FALSE(store.activities().contains(kRuleA)) << "the rule's key goes with its last run";
    EXPECT_TRUE(store.liveEntriesByExecutionID().isEmpty());
}

TEST(RuleExecutionStatusStoreTest, TheInspectionFollowsNewRunsOfTheInspectedRule) {
    RuleExecutionStatusStore store;
    store.inspectLatestExecution(kRuleA);
    EXPECT_EQ(store.inspection(), (RuleExecutionInspection{kRuleA, std::nullopt}));

    const QUuid run = QUuid::createUuid();
    store.beginExecution(kRuleA, run, at(0), {});
    EXPECT_EQ(store.inspection(), (RuleExecutionInspection{kRuleA, run}));
    store.beginExecution(kRuleB, QUuid::createUuid(), at(1), {});
    EXPECT_EQ(store.inspection(), (RuleExecutionInspection{kRuleA, run})) << "another rule's run";

    store.retargetInspection(kRuleB);
    EXPECT_EQ(store.inspection()->ruleID, kRuleB);
    store.clearInspection();
    store.retargetInspection(kRuleA);
    EXPECT_FALSE(store.inspection()) << "retargeting without an inspection does nothing";
}

TEST(RuleExecutionStatusStoreTest, TheCanvasShowsOnlyAnInspectedOrHoveredRule) {
    RuleExecutionStatusStore store;
    const QUuid finished = QUuid::createUuid();
    const QUuid live = QUuid::createUuid();
    store.storeCompletedExecution(completedRun(kRuleA, finished, 0, 5), {{item(1), Status::failed}});
    store.beginExecution(kRuleA, live, at(10), {{item(2), Status::running}});
    store.appendLiveEntry(liveEntry(kRuleA, live, 1));
    EXPECT_FALSE(store.canvasSnapshot(kRuleA)) << "running, but neither inspected nor hovered";

    store.setHovered(kRuleA, true);
    auto hovered = store.canvasSnapshot(kRuleA);
    ASSERT_TRUE(hovered);
    EXPECT_EQ(hovered->executionID, live);
    EXPECT_EQ(hovered->phase, RuleExecutionActivityPhase::running());
    EXPECT_EQ(hovered->entries.size(), 1);
    EXPECT_FALSE(hovered->isInspecting);

    store.setHovered(kRuleB, true);
    store.setHovered(kRuleA, false);
    EXPECT_EQ(store.hoveredRuleID(), kRuleB) << "leaving A keeps B's hover";

    store.removeActivity(kRuleA, live);
    store.inspectLatestExecution(kRuleA);
    auto inspected = store.canvasSnapshot(kRuleA);
    ASSERT_TRUE(inspected);
    EXPECT_EQ(inspected->executionID, finished);
    EXPECT_FALSE(inspected->phase);
    EXPECT_EQ(inspected->itemStatuses.status(item(1).nodeID, item(1).instanceID), Status::failed);
    EXPECT_TRUE(inspected->isInspecting);

    store.storeCompletedExecution(completedRun(kRuleA, QUuid::createUuid(), 20, 25), {});
    EXPECT_FALSE(store.canvasSnapshot(kRuleA)) << "the inspected run is neither live nor the stored one";
    store.inspectLatestExecution(kRuleB);
    EXPECT_FALSE(store.canvasSnapshot(kRuleB)) << "an inspection that names no run";
}

TEST(RuleExecutionStatusStoreTest, ClearingRemovesOnlyTheGivenRulesAndQuietCallsAnnounceNothing) {
    RuleExecutionStatusStore store;
    const QUuid runA = QUuid::createUuid();
    const QUuid runB = QUuid::createUuid();
    for (const auto& [rule, run] : {std::pair{kRuleA, runA}, std::pair{kRuleB, runB}}) {
        store.storeCompletedExecution(completedRun(rule, QUuid::createUuid(), 0, 1), {});
        store.beginExecution(rule, run, at(2), {});
        store.appendLiveEntry(liveEntry(rule, run, 1));
    }
    store.setHovered(kRuleA, true);
    store.inspectLatestExecution(kRuleA);

    StoreChanges changes(store);
    store.clearStatuses({kRuleA});
    EXPECT_EQ(changes.fields, (std::vector{Field::snapshots, Field::activities, Field::hoveredRuleID,
                                           Field::inspection, Field::liveEntries}));
    EXPECT_FALSE(store.snapshot(kRuleA));
    EXPECT_FALSE(store.activities().contains(kRuleA));
    EXPECT_FALSE(store.liveEntriesByExecutionID().contains(runA));
    EXPECT_FALSE(store.hoveredRuleID());
    EXPECT_FALSE(store.inspection());
    EXPECT_TRUE(store.snapshot(kRuleB));
    EXPECT_TRUE(store.activity(kRuleB, runB));
    EXPECT_EQ(store.liveEntriesByExecutionID().value(runB).size(), 1);

    changes.fields.clear();
    store.clearStatuses({});
    store.clearStatuses({kRuleA, QUuid::createUuid()});
    store.setHovered(kRuleA, false);
    store.clearInspection();
    EXPECT_TRUE(changes.fields.empty());

    store.reset();
    EXPECT_EQ(changes.fields, (std::vector{Field::snapshots, Field::activities, Field::liveEntries}));
    changes.fields.clear();
    store.reset();
    EXPECT_TRUE(changes.fields.empty()) << "reset of an empty store";
}

TEST(RuleExecutionStatusStoreTest, ItemKeysHashEveryByteOfTheirIdentifiers) {
    // Node identifiers with a counter in their first and last eight digits, which Qt's hash of a
    // QUuid folds into one value.
    QSet<size_t> items;
    QSet<size_t> inspected;
    for (int counter = 0; counter < 256; ++counter) {
        const QUuid node = QUuid::fromString(
            QStringLiteral("%1-0000-4000-8000-0000%1").arg(counter, 8, 16, QLatin1Char('0')));
        items.insert(qHash(RuleExecutionItemID{node, kRuleA}, 0));
        inspected.insert(qHash(RuleExecutionInspectionItemID{kRuleB, node, kRuleA}, 0));
    }
    EXPECT_EQ(items.size(), 256);
    EXPECT_EQ(inspected.size(), 256);
}
