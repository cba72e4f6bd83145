#include "execution_test_fixture.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace mivo::test {
namespace {

using Kind = RuleExecutor::RunEnding::Kind;

struct EndingCase {
    const char* name;
    ActionBehaviour behaviour;
    Kind expectedKind;
    std::optional<RuleExecutionOutcome::Case> expectedCase;
    std::optional<RuleExecutionItemStatus> expectedItemStatus;
    bool stoppedByAction = false;
};

/// How the walk ended, as the value `run` gives: every way a walk ends names its outcome and
/// the item statuses it ended with, and a cancelled task says so instead.
class RuleExecutorRunEndingTest : public ExecutionFixture,
                                  public ::testing::WithParamInterface<EndingCase> {};

ActionBehaviour throwing() {
    return [](RuleActionContext) -> QCoro::Task<RuleActionExecutionResult> {
        throw std::runtime_error("unexpected");
        co_return RuleActionExecutionResult{
            {}, {}, RuleActionOutcome::succeeded({QStringLiteral("never"), {}})};
    };
}

const EndingCase kEndingCases[] = {
    {"ASucceedingWalk", returning(RuleActionOutcome::succeeded({QStringLiteral("fine"), {}})), Kind::walked,
     RuleExecutionOutcome::Case::succeeded, RuleExecutionItemStatus::succeeded},
    {"AFlowStop",
     returning(
         RuleActionOutcome::stopped({QStringLiteral("enough"), {}}, RuleActionOutcome::StopScope::flow)),
     Kind::walked, RuleExecutionOutcome::Case::stopped, RuleExecutionItemStatus::stopped, true},
    {"AnExecutionStop",
     returning(
         RuleActionOutcome::stopped({QStringLiteral("enough"), {}}, RuleActionOutcome::StopScope::execution)),
     Kind::interrupted, RuleExecutionOutcome::Case::stopped, RuleExecutionItemStatus::stopped},
    {"AnExecutionStoppingFailure",
     returning(RuleActionOutcome::failed({QStringLiteral("broke"), {}}, std::nullopt,
                                         RuleActionOutcome::FailureContinuation::stopExecution)),
     Kind::interrupted, RuleExecutionOutcome::Case::failed, RuleExecutionItemStatus::failed},
    {"AHandlerThatThrows", throwing(), Kind::interrupted, RuleExecutionOutcome::Case::failed,
     RuleExecutionItemStatus::failed},
    {"TheRunsTaskCancelledBeforeTheWalk",
     returning(RuleActionOutcome::succeeded({QStringLiteral("fine"), {}})), Kind::taskCancelled, std::nullopt,
     std::nullopt},
};

TEST_P(RuleExecutorRunEndingTest, EachEndingIsAValue) {
    const EndingCase& c = GetParam();
    const RuleComponentInstance step = instanceOf(kStepKey);
    const RuleNode node = nodeOf(RuleNodeKind::action, {step});
    (*behaviours)[step.id] = c.behaviour;
    std::optional<RuleExecutor::RunEnding> ending;
    coordinator.start(
        ruleOf({node}), RuleTriggerEvent{}, [&](std::shared_ptr<RuleExecution> run) -> QCoro::Task<void> {
            if (c.expectedKind == Kind::taskCancelled) {
                run->requestTermination(RuleExecutionOutcome::cancelled({QStringLiteral("cancelled"), {}}));
            }
            const RuleInterruptionOutcome interruption = [run] {
                return run->interruptionOutcome();
            };
            const RuleRunActivityReport report = [](std::optional<RuleExecutionActivityPhase>,
                                                    RuleExecutionItemID,
                                                    RuleExecutionItemStatus) -> QCoro::Task<void> {
                co_return;
            };
            auto walking = executor.run(run->rule(), run->event(), run->id(), run->actionOutputContext(), {},
                                        {}, run->cancellation(), interruption, report);
            ending = co_await std::move(walking);
        });
    ASSERT_TRUE(spin([&] { return ending.has_value(); }));
    EXPECT_EQ(ending->kind, c.expectedKind);
    EXPECT_EQ(ending->stoppedByAction, c.stoppedByAction);
    if (c.expectedCase) {
        ASSERT_TRUE(ending->outcome);
        EXPECT_EQ(ending->outcome->outcomeCase(), *c.expectedCase);
    }
    if (c.expectedItemStatus) {
        const auto found = ending->itemStatuses.constFind(RuleExecutionItemID{node.id, step.id});
        ASSERT_NE(found, ending->itemStatuses.cend());
        EXPECT_EQ(*found, *c.expectedItemStatus);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RuleExecutorRunEndingTest, ::testing::ValuesIn(kEndingCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace mivo::test
