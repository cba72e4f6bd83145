#include "engine/logging/rule_execution_tracker.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

using Tracker = RuleExecutionTracker<int>;

QUuid run(int n) { return QUuid(quint32(n), 0, 0, 0, 0, 0, 0, 0, 0, 0, 1); }

QDateTime at(int second) { return QDateTime(QDate(2025, 3, 14), QTime(9, 0), Qt::UTC).addSecs(second); }

TEST(RuleExecutionTrackerTest, ATrackedRunCountsEveryEntryButHoldsOnlyUpToTheCap) {
    Tracker tracker(3, 256);
    tracker.startTracking(run(1), at(0), at(0));
    for (int expected = 1; expected <= 5; ++expected) {
        EXPECT_EQ(tracker.countEntry(run(1), at(expected)), expected);
        tracker.hold(run(1), expected);
    }
    const Tracker::InMemoryExecutionState* state = tracker.state(run(1));
    ASSERT_TRUE(state);
    EXPECT_EQ(state->nextStep, 5);
    EXPECT_EQ(state->entries, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(state->startedAt, at(0));
    EXPECT_EQ(state->lastActivityAt, at(5));

    const std::optional<Tracker::InMemoryExecutionState> ended = tracker.finish(run(1));
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->nextStep, 5);
    EXPECT_FALSE(tracker.isTracked(run(1)));
    // A finished run starts over.
    EXPECT_EQ(tracker.countEntry(run(1), at(9)), 1);
}

TEST(RuleExecutionTrackerTest, TriggerEntriesSetOrClearTheOriginatingComponentKey) {
    Tracker tracker(10, 10);
    tracker.startTracking(run(1), at(0), at(0));
    tracker.countEntry(run(1), at(1), std::optional<QString>(QStringLiteral("trigger.keyboard.hotkey")));
    EXPECT_EQ(tracker.state(run(1))->originatingComponentKey, QStringLiteral("trigger.keyboard.hotkey"));
    tracker.countEntry(run(1), at(2)); // not a trigger's entry
    EXPECT_EQ(tracker.state(run(1))->originatingComponentKey, QStringLiteral("trigger.keyboard.hotkey"));
    tracker.countEntry(run(1), at(3), std::optional<QString>()); // a trigger's entry without item
    EXPECT_EQ(tracker.state(run(1))->originatingComponentKey, std::nullopt);
}

TEST(RuleExecutionTrackerTest, AFullTableEvictsTheLeastRecentlyActiveRunWhoseNumberingGoesOn) {
    Tracker tracker(10, 3);
    tracker.startTracking(run(1), at(0), at(0));
    tracker.countEntry(run(1), at(0));
    tracker.startTracking(run(2), at(0), at(0));
    tracker.countEntry(run(2), at(0));
    tracker.countEntry(run(2), at(0));
    tracker.startTracking(run(3), at(0), at(0));
    tracker.countEntry(run(3), at(0));
    tracker.countEntry(run(1), at(0)); // all at one clock reading: run 2 was active longest ago

    tracker.startTracking(run(4), at(1), at(1));
    EXPECT_EQ(tracker.trackedCount(), 3);
    EXPECT_FALSE(tracker.isTracked(run(2)));
    EXPECT_TRUE(tracker.isTracked(run(1)));
    // The evicted run's next entries continue its numbering, untracked.
    EXPECT_EQ(tracker.countEntry(run(2), at(2)), 3);
    EXPECT_EQ(tracker.countEntry(run(2), at(2)), 4);
    // The file may know of a later step.
    EXPECT_EQ(tracker.countEntry(run(2), at(2), std::nullopt, 9), 10);
    // Started again, it is tracked again with its numbering (its held entries start afresh).
    tracker.startTracking(run(2), at(3), at(3));
    EXPECT_EQ(tracker.countEntry(run(2), at(3)), 11);
    EXPECT_TRUE(tracker.state(run(2))->entries.empty());
}

TEST(RuleExecutionTrackerTest, UntrackedCountersAreKeptForTheMostRecentlyActiveRunsOnly) {
    Tracker tracker(10, 10);
    EXPECT_EQ(tracker.countEntry(run(0), at(0)), 1);
    EXPECT_EQ(tracker.countEntry(run(0), at(0)), 2);
    for (int n = 1; n < Tracker::kRememberedStepCounters; ++n) {
        tracker.countEntry(run(n), at(0));
    }
    EXPECT_EQ(tracker.countEntry(run(0), at(0)), 3);                  // used again: now the most recent
    tracker.countEntry(run(Tracker::kRememberedStepCounters), at(0)); // pushes out run 1
    EXPECT_EQ(tracker.countEntry(run(1), at(0)), 1);
    EXPECT_EQ(tracker.countEntry(run(0), at(0)), 4);
    EXPECT_FALSE(tracker.finish(run(0)));
    EXPECT_EQ(tracker.countEntry(run(0), at(0)), 1);
}

} // namespace
} // namespace mivo
