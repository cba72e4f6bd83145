#include "engine/execution/rule_log_items.h"
#include "execution_test_fixture.h"
#include "fake_rule_evaluator.h"
#include "model/catalog/trigger_keys.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace test;

/// One line of the log as the table compares it.
struct Line {
    RuleLoggerEventType type;
    QString key;
    QString status;
    QString reason;

    friend bool operator==(const Line&, const Line&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Line& line) {
        return out << rawValue(line.type).toStdString() << " | " << line.key.toStdString() << " | "
                   << line.status.toStdString() << " | " << line.reason.toStdString();
    }
};

Line lineOf(const RuleLoggerStoredEntry& entry) {
    Line line{entry.execution.type, {}, {}, {}};
    if (entry.item) {
        line.key = entry.item->key;
        const auto status = entry.item->details.find(QStringLiteral("itemStatus"));
        if (status != entry.item->details.end() && status->second.asString()) {
            line.status = *status->second.asString();
        }
    }
    if (const auto* status = entry.result.itemStatus()) {
        line.status = rawValue(*status);
    }
    if (const auto* finished = entry.result.finishedResult()) {
        line.reason = finished->outcome.reason().code;
    }
    return line;
}

class RuleRunLogTest : public ExecutionFixture {
protected:
    RuleLoggerEntry entryOf(const RuleExecution& run, RuleLoggerEventType type,
                            std::optional<RuleLoggerItem> item, RuleLoggerExecutionResult result) {
        RuleLoggerEntry entry;
        entry.timestamp = clock.now();
        entry.executionID = run.id();
        entry.type = type;
        entry.rule = RuleLoggerRuleReference{run.rule().id, run.rule().title};
        entry.item = std::move(item);
        entry.result = std::move(result);
        return entry;
    }

    FakeRuleEvaluator evaluator;
};

TEST_F(RuleRunLogTest, ARunIsLoggedStepByStep) {
    const RuleComponentInstance condition = conditionOn("common.clipboard-text", RuleValueOperator::isEmpty);
    const RuleComponentInstance first = instanceOf(kStepKey);
    const RuleComponentInstance failing = instanceOf(kStepKey);
    const RuleNode actions = nodeOf(RuleNodeKind::action, {first, failing});
    const RuleNode conditions = nodeOf(RuleNodeKind::condition, {condition}, {actions});
    const AutomationRule rule = ruleOf({conditions});
    evaluator.passing = {condition.id};
    (*behaviours)[failing.id] =
        returning(RuleActionOutcome::failed({QStringLiteral("step_broke"), {}}, std::nullopt,
                                            RuleActionOutcome::FailureContinuation::continueExecution));

    // The runtime's part, as the test plays it: trigger, conditions, the walk, the end.
    bool done = false;
    std::shared_ptr<RuleExecution> finished;
    coordinator.start(rule, RuleTriggerEvent{}, [&](std::shared_ptr<RuleExecution> run) -> QCoro::Task<void> {
        const RuleNode& root = run->rule().ruleData;
        // Entries are named before they are awaited: GCC 12 destroys a temporary made inside a
        // co_await expression twice.
        const RuleLoggerEntry trigger = entryOf(
            *run, RuleLoggerEventType::triggerReceived,
            makeRuleLoggerItem(root, root.instances.front(), 1, run->rule(), {}, catalog, clock.now()),
            RuleLoggerExecutionResult::item(RuleExecutionItemStatus::succeeded));
        co_await logger.record(trigger);
        // Named: GCC 12 destroys a temporary made inside a co_await expression twice.
        const RuleInterruptionOutcome interruption = [run] {
            return run->interruptionOutcome();
        };
        const RuleEvaluator::ItemStatusReport reportStatus =
            [](RuleExecutionItemID, RuleExecutionItemStatus) -> QCoro::Task<void> {
            co_return;
        };
        const RuleRunActivityReport reportActivity = [](std::optional<RuleExecutionActivityPhase>,
                                                        RuleExecutionItemID,
                                                        RuleExecutionItemStatus) -> QCoro::Task<void> {
            co_return;
        };
        const auto branches = co_await evaluator.evaluateBranches(
            run->rule(), run->event(), run->cancellation(), interruption, reportStatus);
        for (const RuleConditionEvaluation& evaluation : branches.conditions) {
            const RuleLoggerEntry evaluated =
                entryOf(*run, RuleLoggerEventType::conditionEvaluated,
                        RuleEvaluator::conditionLogItem(evaluation, run->rule(), {}, catalog, clock.now()),
                        RuleEvaluator::conditionLogResult(evaluation));
            co_await logger.record(evaluated);
        }
        const auto walked = co_await executor.run(
            run->rule(), run->event(), run->id(), run->actionOutputContext(), {},
            branches.passedConditionNodeIDs, run->cancellation(), interruption, reportActivity);
        const RuleExecutionOutcome outcome = run->complete(*walked.outcome);
        const RuleLoggerEntry end = entryOf(*run, RuleLoggerEventType::executionFinished, std::nullopt,
                                            RuleLoggerExecutionResult::finished(outcome, 0));
        co_await logger.record(end);
        finished = run;
        done = true;
    });
    ASSERT_TRUE(spin([&] { return done; }));

    std::vector<Line> lines;
    for (const auto& entry : entriesOf(finished->id())) {
        lines.push_back(lineOf(entry));
    }
    using T = RuleLoggerEventType;
    const QString step = kStepKey.rawValue();
    const std::vector<Line> expected{
        {T::triggerReceived, TriggerKeys::systemIdle, QStringLiteral("succeeded"), {}},
        {T::conditionEvaluated, QStringLiteral("common.clipboard-text"), QStringLiteral("succeeded"),
         QStringLiteral("condition_passed")},
        {T::actionStarted, step, QStringLiteral("running"), {}},
        {T::actionFinished, step, QStringLiteral("succeeded"), QStringLiteral("step_done")},
        {T::actionStarted, step, QStringLiteral("running"), {}},
        {T::actionFinished, step, QStringLiteral("failed"), QStringLiteral("step_broke")},
        {T::executionFinished, {}, {}, QStringLiteral("completed_with_errors")},
    };
    EXPECT_EQ(lines, expected);
}

} // namespace
} // namespace mivo
