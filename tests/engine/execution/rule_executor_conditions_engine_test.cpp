#include "execution_test_fixture.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace test;
using Value = RuleLoggerLoggedValue;

ConditionBehaviour observing(bool passed, RuleComponentValue actual) {
    return [passed, actual](RuleConditionContext) -> QCoro::Task<RuleConditionEvaluationDetails> {
        co_return RuleConditionEvaluationDetails{.passed = passed,
                                                 .actualValue = actual,
                                                 .failureReason = {},
                                                 .producerNodeID = {},
                                                 .producerKey = {},
                                                 .resolutionTrace = {}};
    };
}

std::vector<RuleLoggerStoredEntry> ofType(const std::vector<RuleLoggerStoredEntry>& entries,
                                          RuleLoggerEventType type) {
    std::vector<RuleLoggerStoredEntry> found;
    std::copy_if(entries.begin(), entries.end(), std::back_inserter(found),
                 [&](const auto& entry) { return entry.execution.type == type; });
    return found;
}

class RuleExecutorConditionsTest : public ExecutionFixture {};

TEST_F(RuleExecutorConditionsTest, NestedConditionNodesShortCircuitAndExplainThemselves) {
    const auto text = [](const char* value) {
        return RuleComponentValue::string(QString::fromUtf8(value));
    };
    const RuleComponentInstance choiceFails =
        conditionOn("common.power-source", RuleValueOperator::equals, text("battery"));
    const RuleComponentInstance textPasses =
        conditionOn("common.clipboard-text", RuleValueOperator::contains, text("secret"));
    const RuleComponentInstance neverEvaluated =
        conditionOn("common.clipboard-text", RuleValueOperator::isEmpty);
    const RuleComponentInstance textFails =
        conditionOn("common.clipboard-text", RuleValueOperator::equals, text("secret"));
    const RuleComponentInstance notReachedCondition =
        conditionOn("common.clipboard-text", RuleValueOperator::isEmpty);
    const RuleComponentInstance notReachedAction = instanceOf(kStepKey);
    RuleNode inner = nodeOf(RuleNodeKind::condition, {textFails, notReachedCondition},
                            {nodeOf(RuleNodeKind::action, {notReachedAction})});
    RuleNode outer = nodeOf(RuleNodeKind::condition, {choiceFails, textPasses, neverEvaluated}, {inner});
    outer.conditionMatchMode = RuleConditionMatchMode::or_;
    const RuleNode first = nodeOf(RuleNodeKind::action, {instanceOf(kStepKey)}, {outer});
    const AutomationRule rule = ruleOf({first});
    conditions->behaviours[choiceFails.id] = observing(false, text("powerAdapter"));
    conditions->behaviours[textPasses.id] = observing(true, text("my secret"));
    conditions->behaviours[textFails.id] = observing(false, text("other text"));
    // The runtime marks what the run may not reach before the walk starts.
    const RuleExecutionItemStatusMap initial{
        {RuleExecutionItemID{inner.id, notReachedCondition.id}, RuleExecutionItemStatus::notReached},
        {RuleExecutionItemID{inner.children[0].id, notReachedAction.id},
         RuleExecutionItemStatus::notReached}};

    const auto record = startRun(rule, {}, initial);
    ASSERT_TRUE(spin([&] { return record->done; }));

    EXPECT_EQ(conditions->evaluated, (QList<QUuid>{choiceFails.id, textPasses.id, textFails.id}));
    EXPECT_EQ(record->outcome->reason().code, QStringLiteral("condition_not_met"));
    EXPECT_EQ(record->status(outer.id, choiceFails.id), RuleExecutionItemStatus::skipped);
    EXPECT_EQ(record->status(outer.id, textPasses.id), RuleExecutionItemStatus::succeeded);
    EXPECT_EQ(record->status(outer.id, neverEvaluated.id), std::nullopt);
    EXPECT_EQ(record->status(inner.id, textFails.id), RuleExecutionItemStatus::skipped);
    EXPECT_EQ(record->status(inner.id, notReachedCondition.id), RuleExecutionItemStatus::notReached);

    const auto entries = entriesOf(*record);
    EXPECT_EQ(ofType(entries, RuleLoggerEventType::itemStatusChanged).size(), 3u);
    const auto evaluated = ofType(entries, RuleLoggerEventType::conditionEvaluated);
    ASSERT_EQ(evaluated.size(), 3u);

    // A variable with fixed choices shows its values.
    const RuleLoggerDetails& choice = evaluated[0].item->details;
    EXPECT_EQ(choice.at(QStringLiteral("expectedValue")), Value::string(QStringLiteral("battery")));
    EXPECT_EQ(choice.at(QStringLiteral("actualValue")), Value::string(QStringLiteral("powerAdapter")));
    EXPECT_EQ(choice.at(QStringLiteral("outcome")), Value::string(QStringLiteral("skipped")));
    EXPECT_EQ(choice.at(QStringLiteral("itemStatus")), Value::string(QStringLiteral("skipped")));
    EXPECT_EQ(evaluated[0].item->index, 1);
    EXPECT_EQ(evaluated[0].result.finishedResult()->outcome.reason().code,
              QStringLiteral("condition_not_met"));

    const RuleLoggerDetails& passed = evaluated[1].item->details;
    EXPECT_EQ(passed.at(QStringLiteral("outcome")), Value::string(QStringLiteral("succeeded")));
    EXPECT_EQ(passed.at(QStringLiteral("actualValue")), Value::redacted(text("my secret")));
    EXPECT_FALSE(passed.contains(QStringLiteral("skippedItems")));
    EXPECT_EQ(evaluated[1].result.finishedResult()->outcome.reason().code,
              QStringLiteral("condition_passed"));

    // Free text is redacted, in the values and in the explanation.
    const RuleLoggerDetails& redacted = evaluated[2].item->details;
    EXPECT_EQ(redacted.at(QStringLiteral("expectedValue")), Value::redacted(text("secret")));
    EXPECT_EQ(redacted.at(QStringLiteral("actualValue")), Value::redacted(text("other text")));
    ASSERT_TRUE(redacted.contains(QStringLiteral("actualSummary")));
    EXPECT_FALSE(
        redacted.at(QStringLiteral("actualSummary")).asString()->contains(QStringLiteral("other text")));
    const auto* skipped = redacted.at(QStringLiteral("skippedItems")).asArray();
    ASSERT_TRUE(skipped);
    ASSERT_EQ(skipped->size(), 2u);
    const auto member = [](const Value& object, const char* key) {
        return object.asObject()->at(QString::fromLatin1(key));
    };
    EXPECT_EQ(member((*skipped)[0], "kind"), Value::string(QStringLiteral("condition")));
    EXPECT_EQ(member((*skipped)[0], "status"), Value::string(QStringLiteral("not_reached")));
    EXPECT_EQ(member((*skipped)[1], "kind"), Value::string(QStringLiteral("action")));
    EXPECT_EQ(member((*skipped)[1], "title"), Value::string(QStringLiteral("Test step")));
    EXPECT_EQ(member((*skipped)[1], "instanceID"),
              Value::string(notReachedAction.id.toString(QUuid::WithoutBraces).toUpper()));
}

TEST_F(RuleExecutorConditionsTest, AThrowingHandlerFailsTheItemAndTheFlow) {
    const RuleComponentInstance broken = conditionOn("common.clipboard-text", RuleValueOperator::equals,
                                                     RuleComponentValue::string(QStringLiteral("x")));
    const RuleComponentInstance beside = instanceOf(kStepKey);
    const RuleNode condition =
        nodeOf(RuleNodeKind::condition, {broken}, {nodeOf(RuleNodeKind::action, {instanceOf(kStepKey)})});
    const RuleNode sibling = nodeOf(RuleNodeKind::action, {beside});
    conditions->behaviours[broken.id] =
        [](RuleConditionContext) -> QCoro::Task<RuleConditionEvaluationDetails> {
        throw RuleCodedError(QStringLiteral("variable_store_broken"), QStringLiteral("The store broke."));
        co_return RuleConditionEvaluationDetails{};
    };
    const RunRecord& record =
        runToEnd(ruleOf({nodeOf(RuleNodeKind::action, {instanceOf(kStepKey)}, {condition, sibling})}));

    EXPECT_EQ(record.outcome->outcomeCase(), RuleExecutionOutcome::Case::failed);
    EXPECT_EQ(record.outcome->reason().code, QStringLiteral("execution_failed"));
    ASSERT_TRUE(record.outcome->error());
    EXPECT_EQ(record.outcome->error()->stableCode, QStringLiteral("variable_store_broken"));
    EXPECT_EQ(record.outcome->error()->details.at(QStringLiteral("operation")),
              Value::string(QStringLiteral("evaluateCondition")));
    EXPECT_EQ(record.status(condition.id, broken.id), RuleExecutionItemStatus::failed);
    // A flow failure does not stop the sibling branch.
    EXPECT_EQ(record.status(sibling.id, beside.id), RuleExecutionItemStatus::succeeded);
    const auto evaluated = ofType(entriesOf(record), RuleLoggerEventType::conditionEvaluated);
    ASSERT_EQ(evaluated.size(), 1u);
    EXPECT_EQ(evaluated[0].item->details.at(QStringLiteral("itemStatus")),
              Value::string(QStringLiteral("failed")));
    EXPECT_EQ(evaluated[0].result.finishedResult()->outcome.reason().code,
              QStringLiteral("condition_evaluation_failed"));
}

TEST_F(RuleExecutorConditionsTest, AStopWhileAConditionIsCheckedStopsItWithoutARecord) {
    const RuleComponentInstance waiting = conditionOn("common.clipboard-text", RuleValueOperator::isEmpty);
    const RuleNode condition = nodeOf(RuleNodeKind::condition, {waiting});
    const AutomationRule rule = ruleOf({nodeOf(RuleNodeKind::action, {instanceOf(kStepKey)}, {condition})});
    AsyncEvent never;
    conditions->behaviours[waiting.id] =
        [never](RuleConditionContext context) -> QCoro::Task<RuleConditionEvaluationDetails> {
        co_await never.wait(context.cancellation);
        co_return RuleConditionEvaluationDetails{.passed = true,
                                                 .actualValue = {},
                                                 .failureReason = {},
                                                 .producerNodeID = {},
                                                 .producerKey = {},
                                                 .resolutionTrace = {}};
    };
    const auto record = startRun(rule);
    ASSERT_TRUE(spin([&] { return conditions->evaluated.size() == 1; }));
    coordinator.stopRun(rule.id, record->run->id(),
                        RuleExecutionOutcome::stopped({QStringLiteral("stopped_by_user"), {}}));
    ASSERT_TRUE(spin([&] { return record->done; }));

    EXPECT_EQ(record->outcome->reason().code, QStringLiteral("stopped_by_user"));
    EXPECT_EQ(record->status(condition.id, waiting.id), RuleExecutionItemStatus::stopped);
    const auto entries = entriesOf(*record);
    EXPECT_TRUE(ofType(entries, RuleLoggerEventType::conditionEvaluated).empty());
    const auto changes = ofType(entries, RuleLoggerEventType::itemStatusChanged);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(*changes[1].result.itemStatus(), RuleExecutionItemStatus::stopped);
    EXPECT_EQ(changes[1].item->details.at(QStringLiteral("itemStatusExplanation")),
              Value::string(RuleLoggerReason::localizedText(QStringLiteral("stopped_by_user"))));
}

} // namespace
} // namespace mivo
