#include "model/rule_document_fixtures.h"
#include "platform/sim/simulated_clock.h"
#include "store/rule_undo_coordinator.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;

AutomationRule version(int n) {
    AutomationRule rule = test::rule(1);
    rule.title = QStringLiteral("v%1").arg(n);
    return rule;
}

class RuleUndoCoordinatorTest : public ::testing::Test {
protected:
    /// Records the edit from version `from` to the next, under `key`.
    void edit(int from, std::optional<QString> key = std::nullopt) {
        const auto saved = undo.activeCoalescingKey();
        undo.setActiveCoalescingKey(std::move(key));
        undo.record(version(from));
        undo.setActiveCoalescingKey(saved);
    }
    int undoSteps(int current) {
        int steps = 0;
        AutomationRule rule = version(current);
        while (auto previous = undo.undo(rule)) {
            rule = *previous;
            ++steps;
        }
        return steps;
    }

    SimulatedClock clock;
    RuleUndoCoordinator undo{clock};
};

TEST_F(RuleUndoCoordinatorTest, KeepsTheNewestEightySteps) {
    for (int n = 0; n < 81; ++n) {
        edit(n);
    }
    AutomationRule rule = version(81);
    int steps = 0;
    while (auto previous = undo.undo(rule)) {
        rule = *previous;
        ++steps;
    }
    EXPECT_EQ(steps, 80);
    EXPECT_EQ(rule, version(1)) << "the snapshot from before the first edit is gone";
    EXPECT_FALSE(undo.canUndo(rule.id));
    EXPECT_TRUE(undo.canRedo(rule.id));
}

TEST_F(RuleUndoCoordinatorTest, EditsUnderOneKeyMergeWhileAtMostOneSecondApart) {
    struct Case {
        std::chrono::milliseconds gap;
        std::optional<QString> secondKey;
        int steps;
    };
    const std::vector<Case> cases{
        {500ms, "field", 1}, {1000ms, "field", 1},     {1500ms, "field", 2},
        {500ms, "other", 2}, {500ms, std::nullopt, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gap.count());
        undo.removeAllHistories();
        edit(0, "field");
        clock.advance(c.gap);
        edit(1, c.secondKey);
        EXPECT_EQ(undoSteps(2), c.steps);
    }
}

TEST_F(RuleUndoCoordinatorTest, ABurstUndoesToTheStateBeforeItsFirstEdit) {
    for (int n = 0; n < 3; ++n) {
        edit(n, "field");
        clock.advance(500ms);
    }
    EXPECT_EQ(undo.undo(version(3)), version(0));
}

TEST_F(RuleUndoCoordinatorTest, UndoEndsTheBurstAndANewEditEmptiesRedo) {
    edit(0, "field");
    ASSERT_EQ(undo.undo(version(1)), version(0));
    EXPECT_TRUE(undo.canRedo(version(0).id));
    // Within the interval and under the same key, yet a step of its own: undo ended the burst.
    edit(0, "field");
    EXPECT_FALSE(undo.canRedo(version(0).id));
    edit(5, "field");
    EXPECT_EQ(undoSteps(6), 1) << "the edit after the undo merges with the next one again";

    edit(0);
    ASSERT_TRUE(undo.undo(version(1)));
    ASSERT_EQ(undo.redo(version(0)), version(1));
    EXPECT_FALSE(undo.canRedo(version(0).id));
}

TEST_F(RuleUndoCoordinatorTest, AnnouncesOnlyRealChangesOfTheHistories) {
    QSignalSpy changes(&undo, &RuleUndoCoordinator::changed);
    EXPECT_FALSE(undo.undo(version(0)));
    undo.retainHistories({});
    undo.removeAllHistories();
    undo.removeHistory(version(0).id);
    EXPECT_EQ(changes.count(), 0);

    edit(0);
    undo.retainHistories({version(0).id});
    EXPECT_EQ(changes.count(), 1) << "every rule with a history kept";
    undo.retainHistories({});
    EXPECT_EQ(changes.count(), 2);
    EXPECT_FALSE(undo.canUndo(version(0).id));
}

} // namespace
} // namespace mivo
