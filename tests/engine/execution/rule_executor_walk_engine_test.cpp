#include "engine/execution/rule_log_items.h"
#include "execution_test_fixture.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace test;

const QString kAskOutput = QStringLiteral("action.ask-for-input.input");

RuleExecutionOutcome stopOutcome(const char* code) {
    return RuleExecutionOutcome::stopped({QString::fromLatin1(code), {}});
}

QString reasonCode(const RunRecord& record) {
    return record.outcome ? record.outcome->reason().code : QString();
}

std::vector<const RuleLoggerStoredEntry*> entriesFor(const std::vector<RuleLoggerStoredEntry>& entries,
                                                     const QUuid& instanceID) {
    std::vector<const RuleLoggerStoredEntry*> found;
    for (const auto& entry : entries) {
        if (entry.item && entry.item->instanceID == instanceID) {
            found.push_back(&entry);
        }
    }
    return found;
}

// Outside the coroutines: GCC 12 cannot keep an initializer list's array in a coroutine frame.
RuleActionExecutionResult askResult() {
    return RuleActionExecutionResult{
        {{kAskOutput, RuleComponentValue::string(QStringLiteral("hello"))},
         {QStringLiteral("action.ask-for-input.continued"), RuleComponentValue::boolean(true)}},
        {},
        RuleActionOutcome::succeeded({QStringLiteral("step_done"), {}})};
}

class RuleExecutorWalkTest : public ExecutionFixture {};

TEST_F(RuleExecutorWalkTest, ChildrenRunAsConcurrentBranchesEachOnItsOwnOutputs) {
    const RuleComponentInstance placeholder =
        instanceOf(RuleComponentKey(RuleComponentKey::unselectedRawValue()));
    const RuleComponentInstance ask = *catalog.newInstance(kAskKey);
    const RuleComponentInstance sibling = instanceOf(kStepKey);
    const RuleComponentInstance below = instanceOf(kStepKey);
    RuleNode askNode = nodeOf(RuleNodeKind::action, {ask}, {nodeOf(RuleNodeKind::action, {below})});
    RuleNode siblingNode = nodeOf(RuleNodeKind::action, {sibling});
    const RuleNode holder = nodeOf(RuleNodeKind::action, {placeholder}, {askNode, siblingNode});
    const AutomationRule rule = ruleOf({holder});
    const RuleVariableReference produced{RuleVariableReference::Source::action, askNode.id, ask.id,
                                         kAskOutput};

    QStringList journal;
    AsyncEvent askGate;
    AsyncEvent siblingGate;
    (*behaviours)[ask.id] = [&](RuleActionContext context) -> QCoro::Task<RuleActionExecutionResult> {
        journal.append(QStringLiteral("ask started"));
        co_await askGate.wait(context.cancellation);
        journal.append(QStringLiteral("ask finished"));
        co_return askResult();
    };
    std::optional<RuleComponentValue> seenBelow;
    std::optional<RuleComponentValue> seenBySibling = RuleComponentValue::string(QStringLiteral("unread"));
    (*behaviours)[below.id] = [&](RuleActionContext context) -> QCoro::Task<RuleActionExecutionResult> {
        seenBelow = context.actionOutputs->value(produced);
        co_return RuleActionExecutionResult{
            {}, {}, RuleActionOutcome::succeeded({QStringLiteral("step_done"), {}})};
    };
    (*behaviours)[sibling.id] = [&](RuleActionContext context) -> QCoro::Task<RuleActionExecutionResult> {
        journal.append(QStringLiteral("sibling started"));
        co_await siblingGate.wait(context.cancellation);
        seenBySibling = context.actionOutputs->value(produced);
        co_return RuleActionExecutionResult{
            {}, {}, RuleActionOutcome::succeeded({QStringLiteral("step_done"), {}})};
    };

    const auto record = startRun(rule);
    ASSERT_TRUE(spin([&] { return journal.size() == 2; }));
    EXPECT_EQ(journal, (QStringList{QStringLiteral("ask started"), QStringLiteral("sibling started")}));
    askGate.set();
    ASSERT_TRUE(spin([&] { return seenBelow.has_value(); }));
    siblingGate.set();
    ASSERT_TRUE(spin([&] { return record->done; }));

    EXPECT_EQ(seenBelow, RuleComponentValue::string(QStringLiteral("hello")));
    EXPECT_EQ(seenBySibling, std::nullopt);
    EXPECT_EQ(record->outcome->outcomeCase(), RuleExecutionOutcome::Case::succeeded);
    EXPECT_EQ(reasonCode(*record), QStringLiteral("all_steps_completed"));
    EXPECT_EQ(record->status(holder.id, placeholder.id), std::nullopt);
    EXPECT_EQ(record->status(siblingNode.id, sibling.id), RuleExecutionItemStatus::succeeded);
    const auto entries = entriesOf(*record);
    EXPECT_TRUE(entriesFor(entries, placeholder.id).empty());
    EXPECT_EQ(entriesFor(entries, below.id).size(), 2u);
    for (const ActivityReport& report : record->reports) {
        EXPECT_NE(report.item.instanceID, placeholder.id);
    }
}

struct OutcomeCase {
    const char* name;
    /// The two top-level branches' behaviours; the first waits for the test's gate.
    std::function<ActionBehaviour(AsyncEvent)> first;
    ActionBehaviour second;
    RuleExecutionOutcome::Case expectedCase;
    const char* expectedCode;
    /// The error's stable code of a failed run.
    const char* expectedErrorCode = nullptr;
    /// Whether the second branch ends the run, so that the waiting first one is cancelled.
    bool cancelsFirst = false;
};

class RuleExecutorOutcomeTest : public ExecutionFixture, public ::testing::WithParamInterface<OutcomeCase> {};

ActionBehaviour afterGate(AsyncEvent gate, RuleActionOutcome outcome) {
    return [gate, outcome](RuleActionContext context) -> QCoro::Task<RuleActionExecutionResult> {
        co_await gate.wait(context.cancellation);
        co_return RuleActionExecutionResult{{}, {}, outcome};
    };
}

RuleLoggerErrorInfo errorCoded(const char* code) {
    RuleLoggerErrorInfo error;
    error.type = QStringLiteral("TestError");
    error.stableCode = QString::fromLatin1(code);
    error.message = QStringLiteral("It broke.");
    return error;
}

// The second branch ends at once; the first waits, so it finishes last.
const OutcomeCase kOutcomeCases[] = {
    {"FlowStopsKeepTheFirstBranchsReason",
     [](AsyncEvent gate) {
         return afterGate(gate, RuleActionOutcome::stopped({QStringLiteral("reason_a"), {}},
                                                           RuleActionOutcome::StopScope::flow));
     },
     returning(
         RuleActionOutcome::stopped({QStringLiteral("reason_b"), {}}, RuleActionOutcome::StopScope::flow)),
     RuleExecutionOutcome::Case::stopped, "reason_a"},
    {"AFlowFailureBesideAFlowStopEndsStopped",
     [](AsyncEvent gate) {
         return afterGate(gate,
                          RuleActionOutcome::failed({QStringLiteral("broke"), {}}, errorCoded("flow_broke"),
                                                    RuleActionOutcome::FailureContinuation::stopFlow));
     },
     returning(
         RuleActionOutcome::stopped({QStringLiteral("reason_b"), {}}, RuleActionOutcome::StopScope::flow)),
     RuleExecutionOutcome::Case::stopped, "reason_b"},
    {"AnExecutionStoppingFailureCancelsTheWaitingSibling",
     [](AsyncEvent gate) {
         return afterGate(gate, RuleActionOutcome::succeeded({QStringLiteral("never"), {}}));
     },
     returning(RuleActionOutcome::failed({QStringLiteral("broke"), {}}, errorCoded("run_broke"),
                                         RuleActionOutcome::FailureContinuation::stopExecution)),
     RuleExecutionOutcome::Case::failed, "execution_failed", "run_broke", true},
    {"AContinuingFailureCompletesWithErrors",
     [](AsyncEvent gate) {
         return afterGate(gate, RuleActionOutcome::succeeded({QStringLiteral("fine"), {}}));
     },
     returning(RuleActionOutcome::failed({QStringLiteral("broke"), {}}, std::nullopt,
                                         RuleActionOutcome::FailureContinuation::continueExecution)),
     RuleExecutionOutcome::Case::completedWithErrors, "completed_with_errors"},
    {"AnExecutionStopEndsStoppedAndCancelsTheSibling",
     [](AsyncEvent gate) {
         return afterGate(gate, RuleActionOutcome::succeeded({QStringLiteral("never"), {}}));
     },
     returning(RuleActionOutcome::stopped({QStringLiteral("reason_b"), {}},
                                          RuleActionOutcome::StopScope::execution)),
     RuleExecutionOutcome::Case::stopped, "reason_b", nullptr, true},
};

TEST_P(RuleExecutorOutcomeTest, BranchEndingsCombineInBranchOrder) {
    const OutcomeCase& c = GetParam();
    const RuleComponentInstance first = instanceOf(kStepKey);
    const RuleComponentInstance second = instanceOf(kStepKey);
    const RuleNode firstNode = nodeOf(RuleNodeKind::action, {first});
    const RuleNode secondNode = nodeOf(RuleNodeKind::action, {second});
    AsyncEvent gate;
    (*behaviours)[first.id] = c.first(gate);
    (*behaviours)[second.id] = c.second;

    const auto record = startRun(ruleOf({firstNode, secondNode}));
    // Let the second branch end (and, where it ends the run, cancel the first) before the
    // first one may go on.
    spin([&] {
        return record->done || record->status(secondNode.id, second.id) != RuleExecutionItemStatus::running;
    });
    gate.set();
    ASSERT_TRUE(spin([&] { return record->done; }));

    ASSERT_TRUE(record->outcome);
    EXPECT_EQ(record->outcome->outcomeCase(), c.expectedCase);
    EXPECT_EQ(reasonCode(*record), QString::fromLatin1(c.expectedCode));
    if (c.expectedErrorCode) {
        ASSERT_TRUE(record->outcome->error());
        EXPECT_EQ(record->outcome->error()->stableCode, QString::fromLatin1(c.expectedErrorCode));
    }
    if (c.cancelsFirst) {
        // The waiting sibling was cancelled: no request was stored, so its item ends cancelled.
        EXPECT_EQ(record->status(firstNode.id, first.id), RuleExecutionItemStatus::cancelled);
        const auto entries = entriesOf(*record);
        const auto firstEntries = entriesFor(entries, first.id);
        ASSERT_EQ(firstEntries.size(), 2u);
        const auto* finished = firstEntries.back()->result.finishedResult();
        ASSERT_TRUE(finished);
        EXPECT_EQ(finished->outcome.reason().code, QStringLiteral("cancelled"));
        EXPECT_FALSE(firstEntries.back()->item->details.contains(QStringLiteral("handlerOutcome")));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RuleExecutorOutcomeTest, ::testing::ValuesIn(kOutcomeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RuleExecutorWalkTest, ARootWithoutActionsOrPassedConditionsCompletesAtOnce) {
    const RuleComponentInstance unreached = instanceOf(kStepKey);
    const RuleNode condition =
        nodeOf(RuleNodeKind::condition, {conditionOn("common.clipboard-text", RuleValueOperator::isEmpty)},
               {nodeOf(RuleNodeKind::action, {unreached})});
    const RunRecord& record = runToEnd(ruleOf({condition}));
    EXPECT_EQ(record.outcome->outcomeCase(), RuleExecutionOutcome::Case::succeeded);
    EXPECT_EQ(reasonCode(record), QStringLiteral("all_steps_completed"));
    EXPECT_TRUE(record.itemStatuses.isEmpty());
    EXPECT_TRUE(entriesOf(record).empty());
}

TEST_F(RuleExecutorWalkTest, AUserStopDuringADelayStopsTheItemAndTheRun) {
    const RuleComponentInstance delay = instanceOf(kStepKey);
    const RuleComponentInstance after = instanceOf(kStepKey);
    const RuleNode node = nodeOf(RuleNodeKind::action, {delay, after});
    (*behaviours)[delay.id] = [this](RuleActionContext context) -> QCoro::Task<RuleActionExecutionResult> {
        co_await context.reportActivity(
            RuleExecutionActivityPhase::delaying(10, RuleExecutionDurationUnit::seconds));
        co_await clock.sleep(10s, context.cancellation);
        co_return RuleActionExecutionResult{
            {}, {}, RuleActionOutcome::succeeded({QStringLiteral("delayed"), {}})};
    };
    const AutomationRule rule = ruleOf({node});
    const auto record = startRun(rule);
    ASSERT_TRUE(spin([&] {
        return record->status(node.id, delay.id) == RuleExecutionItemStatus::delaying ||
               (record->run && record->reports.size() >= 2);
    }));
    clock.advance(4s);
    EXPECT_TRUE(coordinator.stopRun(rule.id, record->run->id(), stopOutcome("stopped_by_user")));
    ASSERT_TRUE(spin([&] { return record->done; }));

    EXPECT_EQ(record->outcome->outcomeCase(), RuleExecutionOutcome::Case::stopped);
    EXPECT_EQ(reasonCode(*record), QStringLiteral("stopped_by_user"));
    EXPECT_EQ(record->status(node.id, delay.id), RuleExecutionItemStatus::stopped);
    EXPECT_EQ(record->status(node.id, after.id), std::nullopt);

    const auto all = entriesOf(*record);
    const auto entries = entriesFor(all, delay.id);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1]->execution.type, RuleLoggerEventType::itemStatusChanged);
    EXPECT_EQ(entries[1]->item->details.at(QStringLiteral("itemStatusExplanation")),
              RuleLoggerLoggedValue::string(QStringLiteral("Waiting before continuing.")));
    const auto* finished = entries[2]->result.finishedResult();
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->outcome.reason().code, QStringLiteral("stopped_by_user"));
    EXPECT_EQ(finished->durationMs, 4000);
    EXPECT_EQ(entries[2]->item->details.at(QStringLiteral("itemStatus")),
              RuleLoggerLoggedValue::string(QStringLiteral("stopped")));
    EXPECT_FALSE(entries[2]->item->details.contains(QStringLiteral("handlerOutcome")));
    // The live display heard running, delaying, then the final status without a phase.
    ASSERT_GE(record->reports.size(), 3u);
    EXPECT_EQ(record->reports.back().status, RuleExecutionItemStatus::stopped);
    EXPECT_EQ(record->reports.back().phase, std::nullopt);
}

TEST_F(RuleExecutorWalkTest, AHandlerThatReturnedBeforeAStopKeepsItsOwnOutcome) {
    const RuleComponentInstance step = instanceOf(kStepKey);
    const RuleComponentInstance after = instanceOf(kStepKey);
    const RuleNode node = nodeOf(RuleNodeKind::action, {step, after});
    const AutomationRule rule = ruleOf({node});
    (*behaviours)[step.id] = [&](RuleActionContext) -> QCoro::Task<RuleActionExecutionResult> {
        // The stop arrives as the handler returns, after its effect.
        coordinator.stopRun(rule.id, coordinator.activeExecutions(rule.id).front()->id(),
                            stopOutcome("stopped_by_user"));
        co_return RuleActionExecutionResult{
            {}, {}, RuleActionOutcome::succeeded({QStringLiteral("typed"), {}})};
    };
    const auto record = startRun(rule);
    ASSERT_TRUE(spin([&] { return record->done; }));

    EXPECT_EQ(reasonCode(*record), QStringLiteral("stopped_by_user"));
    EXPECT_EQ(record->status(node.id, step.id), RuleExecutionItemStatus::succeeded);
    EXPECT_EQ(record->status(node.id, after.id), std::nullopt);
    const auto all = entriesOf(*record);
    const auto entries = entriesFor(all, step.id);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1]->result.finishedResult()->outcome.reason().code, QStringLiteral("typed"));
    EXPECT_EQ(entries[1]->item->details.at(QStringLiteral("handlerOutcome")),
              RuleLoggerLoggedValue::string(QStringLiteral("returned")));
}

TEST_F(RuleExecutorWalkTest, DurationsStayTrueWhenTheWallClockIsSetBack) {
    const RuleComponentInstance step = instanceOf(kStepKey);
    const RuleNode node = nodeOf(RuleNodeKind::action, {step});
    bool sleeping = false;
    (*behaviours)[step.id] = [&](RuleActionContext context) -> QCoro::Task<RuleActionExecutionResult> {
        sleeping = true;
        co_await clock.sleep(2s, context.cancellation);
        co_return RuleActionExecutionResult{
            {}, {}, RuleActionOutcome::succeeded({QStringLiteral("slept"), {}})};
    };
    const auto record = startRun(ruleOf({node}));
    ASSERT_TRUE(spin([&] { return sleeping; }));
    clock.setWallTime(clock.now().addSecs(-3600));
    clock.advance(2s);
    ASSERT_TRUE(spin([&] { return record->done; }));

    const auto all = entriesOf(*record);
    const auto entries = entriesFor(all, step.id);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1]->result.finishedResult()->durationMs, 2000);
    EXPECT_EQ(entries[1]->item->details.at(QStringLiteral("durationMs")),
              RuleLoggerLoggedValue::integer(2000));
}

TEST_F(RuleExecutorWalkTest, AStopOfTheRuleFromOneOfItsRunsLeavesThatRunGoing) {
    const RuleComponentInstance step = instanceOf(kStepKey);
    const AutomationRule rule = ruleOf({nodeOf(RuleNodeKind::action, {step})});
    AsyncEvent gate;
    (*behaviours)[step.id] = afterGate(gate, RuleActionOutcome::succeeded({QStringLiteral("went_on"), {}}));
    const auto requester = startRun(rule);
    const auto other = startRun(rule);
    ASSERT_TRUE(spin([&] { return requester->run && other->run; }));

    const auto result =
        coordinator.stopRunsOfRule(rule.id, requester->run->id(), stopOutcome("stopped_by_rule"));
    EXPECT_EQ(result.count, 2);
    EXPECT_TRUE(result.includesRequester);
    EXPECT_EQ(result.executionIDs, (QList<QUuid>{requester->run->id(), other->run->id()}));
    EXPECT_EQ(result.stoppedExecutionIDs, QList<QUuid>{other->run->id()});
    EXPECT_EQ(requester->run->interruptionOutcome(), std::nullopt);

    ASSERT_TRUE(spin([&] { return other->done; }));
    EXPECT_EQ(reasonCode(*other), QStringLiteral("stopped_by_rule"));
    gate.set();
    ASSERT_TRUE(spin([&] { return requester->done; }));
    EXPECT_EQ(reasonCode(*requester), QStringLiteral("all_steps_completed"));
    EXPECT_TRUE(coordinator.activeExecutions(rule.id).empty());
}

TEST_F(RuleExecutorWalkTest, ActivityReportsLogOnlyRealChanges) {
    const RuleComponentInstance placeholder =
        instanceOf(RuleComponentKey(RuleComponentKey::unselectedRawValue()));
    const RuleComponentInstance waiting = instanceOf(kStepKey);
    const RuleNode node = nodeOf(RuleNodeKind::action, {placeholder, instanceOf(kStepKey), waiting});
    (*behaviours)[waiting.id] = [](RuleActionContext context) -> QCoro::Task<RuleActionExecutionResult> {
        co_await context.reportActivity(RuleExecutionActivityPhase::running());
        co_await context.reportActivity(
            RuleExecutionActivityPhase::delaying(90, RuleExecutionDurationUnit::seconds));
        co_await context.reportActivity(
            RuleExecutionActivityPhase::delaying(30, RuleExecutionDurationUnit::seconds));
        co_await context.reportActivity(RuleExecutionActivityPhase::running());
        co_return RuleActionExecutionResult{
            {}, {}, RuleActionOutcome::succeeded({QStringLiteral("waited"), {}})};
    };
    const RunRecord& record = runToEnd(ruleOf({node}));

    const auto all = entriesOf(record);
    const auto entries = entriesFor(all, waiting.id);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[1]->execution.type, RuleLoggerEventType::itemStatusChanged);
    EXPECT_EQ(entries[1]->item->index, 3);
    EXPECT_EQ(*entries[1]->result.itemStatus(), RuleExecutionItemStatus::delaying);
    // A whole duration reads back from the file as an integer.
    EXPECT_EQ(entries[1]->item->details.at(QStringLiteral("activity")),
              RuleLoggerLoggedValue::object(
                  {{QStringLiteral("phase"), RuleLoggerLoggedValue::string(QStringLiteral("delaying"))},
                   {QStringLiteral("duration"), RuleLoggerLoggedValue::integer(90)},
                   {QStringLiteral("unit"), RuleLoggerLoggedValue::string(QStringLiteral("seconds"))}}));
    EXPECT_EQ(entries[1]->item->details.at(QStringLiteral("itemStatusExplanation")),
              RuleLoggerLoggedValue::string(QStringLiteral("Waiting before continuing.")));
    EXPECT_EQ(*entries[2]->result.itemStatus(), RuleExecutionItemStatus::running);
    EXPECT_FALSE(entries[2]->item->details.contains(QStringLiteral("itemStatusExplanation")));
    // Every report reaches the live display, changed or not: the step's running, four
    // reports, the final status.
    std::vector<ActivityReport> forItem;
    std::copy_if(record.reports.begin(), record.reports.end(), std::back_inserter(forItem),
                 [&](const ActivityReport& report) { return report.item.instanceID == waiting.id; });
    ASSERT_EQ(forItem.size(), 6u);
    EXPECT_EQ(forItem[3].phase, RuleExecutionActivityPhase::delaying(30, RuleExecutionDurationUnit::seconds));
    EXPECT_EQ(forItem[5].status, RuleExecutionItemStatus::succeeded);
}

} // namespace
} // namespace mivo
