#include "engine/execution/elapsed_milliseconds.h"
#include "engine/execution/execution_coordinator.h"
#include "engine/execution/execution_recorder.h"
#include "platform/async_event.h"
#include "platform/sim/simulated_clock.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;

RuleExecutionOutcome outcome(RuleExecutionOutcome::Case outcomeCase, const char* code) {
    const RuleLoggerReason reason{QString::fromLatin1(code), {}};
    switch (outcomeCase) {
    case RuleExecutionOutcome::Case::succeeded:
        return RuleExecutionOutcome::succeeded(reason);
    case RuleExecutionOutcome::Case::completedWithErrors:
        return RuleExecutionOutcome::completedWithErrors(reason);
    case RuleExecutionOutcome::Case::failed:
        return RuleExecutionOutcome::failed(reason);
    case RuleExecutionOutcome::Case::stopped:
        return RuleExecutionOutcome::stopped(reason);
    case RuleExecutionOutcome::Case::cancelled:
        break;
    }
    return RuleExecutionOutcome::cancelled(reason);
}

using Case = RuleExecutionOutcome::Case;

TEST(ElapsedMilliseconds, TruncatesAndNeverGoesNegative) {
    const Clock::Duration start = 5s;
    EXPECT_EQ(elapsedMilliseconds(start, start + 1999900ns), 1);
    EXPECT_EQ(elapsedMilliseconds(start, start + 400us), 0);
    EXPECT_EQ(elapsedMilliseconds(start, start - 3ms), 0);
    EXPECT_EQ(elapsedMilliseconds(start, start + 90s), 90000);
}

struct RankCase {
    const char* name;
    std::vector<RuleExecutionOutcome> requests;
    /// What the run reaches by itself; none leaves the run incomplete.
    std::optional<RuleExecutionOutcome> own;
    Case expectedCase;
    const char* expectedCode;
};

class RuleExecutionRankTest : public ::testing::TestWithParam<RankCase> {};

TEST_P(RuleExecutionRankTest, KeepsTheStrongestRequest) {
    const RankCase& c = GetParam();
    RuleExecution run(QUuid::createUuid(), AutomationRule{}, RuleTriggerEvent{}, QDateTime(), 0s);
    AsyncEvent never;
    bool ended = false;
    run.start([&]() -> QCoro::Task<void> {
        try {
            co_await never.wait(run.cancellation());
        } catch (const CancellationError&) {
            ended = true;
        }
    });
    for (const auto& request : c.requests) {
        run.requestTermination(request);
    }
    EXPECT_EQ(ended, !c.requests.empty());
    const RuleExecutionOutcome final = c.own ? run.complete(*c.own) : *run.interruptionOutcome();
    EXPECT_EQ(final.outcomeCase(), c.expectedCase);
    EXPECT_EQ(final.reason().code, QString::fromLatin1(c.expectedCode));
    never.set();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RuleExecutionRankTest,
    ::testing::Values(
        RankCase{"StopThenStopKeepsTheFirst",
                 {outcome(Case::stopped, "stopped_by_user"), outcome(Case::stopped, "stopped_by_rule")},
                 std::nullopt,
                 Case::stopped,
                 "stopped_by_user"},
        RankCase{"StopThenCancelIsCancelled",
                 {outcome(Case::stopped, "stopped_by_user"), outcome(Case::cancelled, "rule_removed")},
                 std::nullopt,
                 Case::cancelled,
                 "rule_removed"},
        RankCase{"CancelThenStopStaysCancelled",
                 {outcome(Case::cancelled, "runtime_shutdown"), outcome(Case::stopped, "stopped_by_user")},
                 outcome(Case::succeeded, "all_steps_completed"),
                 Case::cancelled,
                 "runtime_shutdown"},
        RankCase{"StopThenFailedCompletionIsStopped",
                 {outcome(Case::stopped, "stopped_by_user")},
                 outcome(Case::failed, "execution_failed"),
                 Case::stopped,
                 "stopped_by_user"},
        RankCase{"StopThenCancelledCompletionIsCancelled",
                 {outcome(Case::stopped, "stopped_by_user")},
                 outcome(Case::cancelled, "cancelled"),
                 Case::cancelled,
                 "cancelled"},
        RankCase{"NoRequestKeepsTheOwnOutcome",
                 {},
                 outcome(Case::succeeded, "all_steps_completed"),
                 Case::succeeded,
                 "all_steps_completed"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RuleExecution, IsInertOnceComplete) {
    RuleExecution run(QUuid::createUuid(), AutomationRule{}, RuleTriggerEvent{}, QDateTime(), 0s);
    bool cancelled = false;
    const auto registration = run.cancellation().onCancel([&] { cancelled = true; });
    run.start([]() -> QCoro::Task<void> { co_return; });
    EXPECT_EQ(run.complete(outcome(Case::succeeded, "all_steps_completed")).outcomeCase(), Case::succeeded);
    run.requestTermination(outcome(Case::stopped, "stopped_by_user"));
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(run.interruptionOutcome(), std::nullopt);

    RuleExecution stopped(QUuid::createUuid(), AutomationRule{}, RuleTriggerEvent{}, QDateTime(), 0s);
    stopped.requestTermination(outcome(Case::stopped, "stopped_by_user"));
    stopped.complete(outcome(Case::succeeded, "all_steps_completed"));
    ASSERT_TRUE(stopped.interruptionOutcome());
    EXPECT_EQ(stopped.interruptionOutcome()->reason().code, QStringLiteral("stopped_by_user"));
}

TEST(ExecutionRecorder, SetStatusReportsOnlyChanges) {
    ExecutionRecorder recorder;
    const QUuid node = QUuid::createUuid();
    const QUuid instance = QUuid::createUuid();
    EXPECT_TRUE(recorder.setStatus(RuleExecutionItemStatus::delaying, node, instance));
    const RuleExecutionItemStatusMap before = recorder.itemStatuses();
    EXPECT_FALSE(recorder.setStatus(RuleExecutionItemStatus::delaying, node, instance));
    EXPECT_TRUE(recorder.setStatus(RuleExecutionItemStatus::running, node, instance));
    // A copy taken earlier keeps what it held.
    EXPECT_EQ(before.value(RuleExecutionItemID{node, instance}), RuleExecutionItemStatus::delaying);
    EXPECT_EQ(recorder.itemStatuses().value(RuleExecutionItemID{node, instance}),
              RuleExecutionItemStatus::running);
}

class ExecutionCoordinatorTest : public ::testing::Test {
protected:
    AutomationRule ruleWithID() {
        AutomationRule rule;
        rule.id = QUuid::createUuid();
        return rule;
    }
    /// Starts a run that waits until `release` is set, then completes with success.
    std::shared_ptr<RuleExecution> startWaiting(ExecutionCoordinator& coordinator, const AutomationRule& rule,
                                                RuleTriggerEvent event = {}) {
        std::shared_ptr<RuleExecution> started;
        coordinator.start(rule, std::move(event),
                          [&, release = release](std::shared_ptr<RuleExecution> run) -> QCoro::Task<void> {
                              started = run;
                              try {
                                  co_await release.wait(run->cancellation());
                              } catch (const CancellationError&) {
                              }
                              run->complete(outcome(Case::succeeded, "all_steps_completed"));
                          });
        return started;
    }

    SimulatedClock clock;
    ExecutionCoordinator coordinator{clock};
    AsyncEvent release;
};

TEST_F(ExecutionCoordinatorTest, FilesRunsSideBySideAndForgetsThemWhenTheyEnd) {
    const AutomationRule rule = ruleWithID();
    const AutomationRule other = ruleWithID();
    const auto first = startWaiting(coordinator, rule);
    const auto second = startWaiting(coordinator, rule);
    const auto foreign = startWaiting(coordinator, other);
    EXPECT_EQ(coordinator.activeExecutions(rule.id).size(), 2u);

    EXPECT_FALSE(coordinator.stopRun(other.id, first->id(), outcome(Case::stopped, "stopped_by_user")));
    EXPECT_TRUE(coordinator.stopRun(rule.id, first->id(), outcome(Case::stopped, "stopped_by_user")));
    EXPECT_EQ(first->interruptionOutcome()->reason().code, QStringLiteral("stopped_by_user"));
    EXPECT_EQ(second->interruptionOutcome(), std::nullopt);
    // The stopped run completed when its wait was cancelled and has been unfiled.
    EXPECT_EQ(coordinator.activeExecution(first->id()), nullptr);
    EXPECT_EQ(coordinator.activeExecutions(rule.id).size(), 1u);

    const auto none = coordinator.stopRunsOfRule(QUuid::createUuid(), std::nullopt,
                                                 outcome(Case::stopped, "stopped_by_rule"));
    EXPECT_EQ(none.count, 0);
    EXPECT_FALSE(none.includesRequester);

    const auto all =
        coordinator.stopRunsOfRule(rule.id, std::nullopt, outcome(Case::stopped, "stopped_by_rule"));
    EXPECT_EQ(all.count, 1);
    EXPECT_FALSE(all.includesRequester);
    EXPECT_EQ(all.stoppedExecutionIDs, QList<QUuid>{second->id()});
    EXPECT_TRUE(coordinator.activeExecutions(rule.id).empty());
    EXPECT_EQ(coordinator.activeExecutions(other.id).size(), 1u);
    release.set();
    EXPECT_TRUE(coordinator.activeExecutions(other.id).empty());
    EXPECT_TRUE(foreign->isComplete());
}

TEST_F(ExecutionCoordinatorTest, ReloadsAndShutdownCancelAndForgetTriggerTimes) {
    const AutomationRule kept = ruleWithID();
    const AutomationRule removed = ruleWithID();
    RuleTriggerEvent event;
    event.timestamp = QDateTime(QDate(2025, 5, 1), QTime(8, 0), Qt::UTC);
    const auto keptRun = startWaiting(coordinator, kept, event);
    const auto removedRun = startWaiting(coordinator, removed, event);
    coordinator.markStarted(*keptRun);
    coordinator.markStarted(*removedRun);
    EXPECT_EQ(coordinator.lastTriggeredAt(removed.id), event.timestamp);

    // A run that holds a cancel keeps its reason when a second one arrives.
    removedRun->requestTermination(outcome(Case::cancelled, "rule_configuration_changed"));
    coordinator.cancelRunsExcept({kept.id}, outcome(Case::cancelled, "rule_removed"));
    EXPECT_EQ(removedRun->interruptionOutcome()->reason().code, QStringLiteral("rule_configuration_changed"));
    EXPECT_EQ(coordinator.lastTriggeredAt(removed.id), std::nullopt);
    EXPECT_EQ(coordinator.lastTriggeredAt(kept.id), event.timestamp);
    EXPECT_FALSE(keptRun->isComplete());

    coordinator.cancelAll(outcome(Case::cancelled, "runtime_shutdown"));
    EXPECT_TRUE(coordinator.isStopping());
    EXPECT_EQ(keptRun->interruptionOutcome()->reason().code, QStringLiteral("runtime_shutdown"));
    EXPECT_EQ(coordinator.lastTriggeredAt(kept.id), std::nullopt);
    bool startedAfterShutdown = false;
    coordinator.start(kept, {}, [&](std::shared_ptr<RuleExecution>) -> QCoro::Task<void> {
        startedAfterShutdown = true;
        co_return;
    });
    EXPECT_FALSE(startedAfterShutdown);
    EXPECT_TRUE(coordinator.activeExecutions(kept.id).empty());
}

} // namespace
} // namespace mivo
