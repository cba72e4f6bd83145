#include "engine/execution/rule_condition_branch_evaluator.h"
#include "execution_test_fixture.h"

#include <QTimer>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace test;
using Status = RuleExecutionItemStatus;
using Report = std::pair<QUuid, Status>;
using Reports = std::vector<Report>;

RuleConditionEvaluationDetails detailsOf(bool passed) {
    RuleConditionEvaluationDetails details;
    details.passed = passed;
    return details;
}

ConditionBehaviour passing(bool passed) {
    return [passed](RuleConditionContext) -> QCoro::Task<RuleConditionEvaluationDetails> {
        co_return detailsOf(passed);
    };
}

/// Waits until the run's token fires, then ends as a handler interrupted in a wait does.
QCoro::Task<RuleConditionEvaluationDetails> waitForCancellation(RuleConditionContext context) {
    const AsyncEvent never;
    co_await never.wait(context.cancellation);
    co_return detailsOf(true);
}

QCoro::Task<void> appendReport(std::shared_ptr<Reports> reports, RuleExecutionItemID item, Status status) {
    reports->emplace_back(item.instanceID, status);
    co_return;
}

RuleComponentInstance condition() { return conditionOn("common.clipboard-text", RuleValueOperator::isEmpty); }

RuleNode branchOf(std::vector<RuleComponentInstance> instances,
                  RuleConditionMatchMode mode = RuleConditionMatchMode::and_) {
    RuleNode node = nodeOf(RuleNodeKind::condition, std::move(instances));
    node.conditionMatchMode = mode;
    return node;
}

std::vector<QUuid> recorded(const RuleEvaluator::BranchesResult& result) {
    std::vector<QUuid> ids;
    for (const RuleConditionEvaluation& evaluation : result.conditions) {
        ids.push_back(evaluation.instanceID);
    }
    return ids;
}

class RuleConditionBranchEvaluatorTest : public ::testing::Test {
protected:
    SimulatedClock clock;
    std::shared_ptr<FakeConditionHandler> handler = std::make_shared<FakeConditionHandler>();
    std::shared_ptr<Reports> reports = std::make_shared<Reports>();
    CancellationSource source;
    std::optional<RuleExecutionOutcome> requested;

    QCoro::Task<RuleEvaluator::BranchesResult> start(const AutomationRule& rule, bool withHandler = true) {
        RuleConditionRegistry registry;
        if (withHandler) {
            registry.handlers.push_back(handler);
        }
        // The evaluator is kept by the task's caller for the life of the engine.
        evaluator = std::make_shared<RuleConditionBranchEvaluator>(std::move(registry), clock);
        auto sink = reports;
        return evaluator->evaluateBranches(
            rule, {}, source.token(), [this] { return requested; },
            [sink](RuleExecutionItemID item, Status status) { return appendReport(sink, item, status); });
    }
    RuleEvaluator::BranchesResult evaluate(const AutomationRule& rule, bool withHandler = true) {
        return runTask(start(rule, withHandler));
    }

    std::shared_ptr<RuleConditionBranchEvaluator> evaluator;
};

TEST_F(RuleConditionBranchEvaluatorTest, TheRuleRunsWithAnActionChildOrAPassedBranch) {
    const RuleComponentInstance a = condition();
    const RuleComponentInstance b = condition();
    handler->behaviours[a.id] = passing(false);
    handler->behaviours[b.id] = passing(false);
    const RuleNode action = nodeOf(RuleNodeKind::action, {instanceOf(kStepKey)});

    const auto bare = evaluate(ruleOf({action}));
    EXPECT_TRUE(bare.shouldRun);
    EXPECT_TRUE(bare.conditions.empty());
    EXPECT_TRUE(reports->empty());

    const auto bothFail = evaluate(ruleOf({branchOf({a}), branchOf({b})}));
    EXPECT_FALSE(bothFail.shouldRun);
    EXPECT_EQ(recorded(bothFail), (std::vector<QUuid>{a.id, b.id}));

    const auto besideAction = evaluate(ruleOf({action, branchOf({a})}));
    EXPECT_TRUE(besideAction.shouldRun);
    EXPECT_TRUE(besideAction.passedConditionNodeIDs.isEmpty());
    EXPECT_EQ(recorded(besideAction), std::vector<QUuid>{a.id});

    const RuleComponentInstance passes = condition();
    const RuleNode passingBranch = branchOf({passes});
    const auto onePasses = evaluate(ruleOf({branchOf({a}), passingBranch}));
    EXPECT_TRUE(onePasses.shouldRun);
    EXPECT_EQ(onePasses.passedConditionNodeIDs, UuidSet{passingBranch.id});
}

TEST_F(RuleConditionBranchEvaluatorTest, MatchModesEndABranchEarly) {
    const RuleComponentInstance a = condition();
    const RuleComponentInstance b = condition();

    handler->behaviours[a.id] = passing(false);
    const auto andResult = evaluate(ruleOf({branchOf({a, b})}));
    EXPECT_EQ(recorded(andResult), std::vector<QUuid>{a.id});
    EXPECT_FALSE(andResult.conditions[0].passed);
    EXPECT_EQ(*reports, (Reports{{a.id, Status::running}, {a.id, Status::skipped}}));
    EXPECT_TRUE(andResult.passedConditionNodeIDs.isEmpty());

    reports->clear();
    handler->behaviours[a.id] = passing(true);
    const RuleNode anyBranch = branchOf({a, b}, RuleConditionMatchMode::or_);
    const auto orResult = evaluate(ruleOf({anyBranch}));
    EXPECT_EQ(recorded(orResult), std::vector<QUuid>{a.id});
    EXPECT_EQ(*reports, (Reports{{a.id, Status::running}, {a.id, Status::succeeded}}));
    EXPECT_EQ(orResult.passedConditionNodeIDs, UuidSet{anyBranch.id});
    EXPECT_EQ(handler->evaluated, (QList<QUuid>{a.id, a.id}));
}

TEST_F(RuleConditionBranchEvaluatorTest, PlaceholdersKeepTheirPlaceButAreNeverEvaluated) {
    const RuleComponentInstance placeholder =
        instanceOf(RuleComponentKey(QStringLiteral("component.unselected")));
    const RuleComponentInstance a = condition();
    const RuleComponentInstance b = condition();
    const auto result = evaluate(ruleOf({branchOf({placeholder, a, b})}));
    ASSERT_EQ(result.conditions.size(), 2u);
    EXPECT_EQ(result.conditions[0].index, 2);
    EXPECT_EQ(result.conditions[1].index, 3);
    EXPECT_EQ(reports->size(), 4u);

    // With nothing to evaluate, `and` passes and `or` does not.
    const RuleNode allOf = branchOf({placeholder});
    const RuleNode anyOf = branchOf({placeholder}, RuleConditionMatchMode::or_);
    const auto empty = evaluate(ruleOf({allOf, anyOf, branchOf({})}));
    EXPECT_TRUE(empty.conditions.empty());
    EXPECT_EQ(empty.passedConditionNodeIDs.size(), 2u);
    EXPECT_TRUE(empty.passedConditionNodeIDs.contains(allOf.id));
    EXPECT_FALSE(empty.passedConditionNodeIDs.contains(anyOf.id));
}

TEST_F(RuleConditionBranchEvaluatorTest, WithoutAHandlerEveryConditionIsRecordedAsUnavailable) {
    const std::vector<RuleComponentInstance> three{condition(), condition(), condition()};
    const auto result = evaluate(ruleOf({branchOf(three, RuleConditionMatchMode::or_)}), false);
    ASSERT_EQ(result.conditions.size(), 3u);
    for (const RuleConditionEvaluation& evaluation : result.conditions) {
        EXPECT_FALSE(evaluation.passed);
        EXPECT_EQ(evaluation.failureReason, QStringLiteral("condition_handler_unavailable"));
        EXPECT_EQ(evaluation.error, std::nullopt);
    }
    EXPECT_EQ(std::count_if(reports->begin(), reports->end(),
                            [](const Report& report) { return report.second == Status::skipped; }),
              3);
    EXPECT_FALSE(result.shouldRun);
}

TEST_F(RuleConditionBranchEvaluatorTest, AThrowingHandlerFailsItsConditionAndItsBranch) {
    const RuleComponentInstance broken = condition();
    const RuleComponentInstance next = condition();
    handler->behaviours[broken.id] = [](RuleConditionContext) -> QCoro::Task<RuleConditionEvaluationDetails> {
        throw RuleCodedError(QStringLiteral("variable_store_broken"), QStringLiteral("The store broke."));
        co_return RuleConditionEvaluationDetails{};
    };
    const auto result = evaluate(ruleOf({branchOf({broken, next}, RuleConditionMatchMode::or_)}));
    ASSERT_EQ(result.conditions.size(), 1u);
    EXPECT_EQ(result.conditions[0].failureReason, QStringLiteral("condition_handler_failed"));
    EXPECT_TRUE(result.conditions[0].error.has_value());
    EXPECT_EQ(*reports, (Reports{{broken.id, Status::running}, {broken.id, Status::failed}}));
    EXPECT_EQ(handler->evaluated, QList<QUuid>{broken.id});
    EXPECT_FALSE(result.shouldRun);
}

TEST_F(RuleConditionBranchEvaluatorTest, AnInterruptedConditionTakesTheRunsRequestAndNoRecord) {
    struct Case {
        const char* what;
        std::optional<RuleExecutionOutcome> requested;
        Status status;
    };
    const std::vector<Case> cases = {
        {"no request", std::nullopt, Status::cancelled},
        {"stopped", RuleExecutionOutcome::stopped({QStringLiteral("stopped_by_user"), {}}), Status::stopped},
    };
    for (const Case& c : cases) {
        source = CancellationSource();
        requested = c.requested;
        reports->clear();
        const RuleComponentInstance before = condition();
        const RuleComponentInstance waiting = condition();
        const RuleComponentInstance after = condition();
        handler->behaviours[waiting.id] = waitForCancellation;
        QTimer::singleShot(0, [this] { source.cancel(); });
        const auto result = evaluate(ruleOf({branchOf({before, waiting, after})}));
        EXPECT_EQ(recorded(result), std::vector<QUuid>{before.id}) << c.what;
        EXPECT_TRUE(result.passedConditionNodeIDs.isEmpty()) << c.what;
        const Reports expected{{before.id, Status::running},
                               {before.id, Status::succeeded},
                               {waiting.id, Status::running},
                               {waiting.id, c.status}};
        EXPECT_EQ(*reports, expected) << c.what;
    }
}

TEST_F(RuleConditionBranchEvaluatorTest, RecordsFollowBranchOrderNotFinishingOrder) {
    const RuleComponentInstance slow = condition();
    const RuleComponentInstance fast = condition();
    // The first branch waits until the second has ended.
    AsyncEvent secondEnded;
    handler->behaviours[slow.id] =
        [secondEnded](RuleConditionContext) -> QCoro::Task<RuleConditionEvaluationDetails> {
        co_await secondEnded.wait();
        co_return detailsOf(true);
    };
    auto task = start(ruleOf({branchOf({slow}), branchOf({fast})}));
    QTimer::singleShot(0, [secondEnded]() mutable { secondEnded.set(); });
    const auto result = runTask(std::move(task));
    EXPECT_EQ(recorded(result), (std::vector<QUuid>{slow.id, fast.id}));
    EXPECT_EQ(*reports, (Reports{{slow.id, Status::running},
                                 {fast.id, Status::running},
                                 {fast.id, Status::succeeded},
                                 {slow.id, Status::succeeded}}));
}

} // namespace
} // namespace mivo
