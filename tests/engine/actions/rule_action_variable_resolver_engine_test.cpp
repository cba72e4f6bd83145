#include "action_test_fixture.h"
#include "engine/actions/rule_action_variable_resolver.h"
#include "support/task_helpers.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

using test::ActionRuleFixture;
using test::runTask;

class RuleActionVariableResolverTest : public ::testing::Test {
protected:
    ActionRuleFixture fixture;

    RuleActionVariableResolver resolverFor(const RuleActionContext& context,
                                           const QList<RuleVariableReference>& references) {
        auto made = RuleActionVariableResolver::make(context, {references.begin(), references.end()});
        EXPECT_TRUE(made);
        return *made;
    }
};

TEST_F(RuleActionVariableResolverTest, OutputsOfActionsBelowAreNeitherAvailableNorReadable) {
    RuleActionContext context = fixture.context();
    const RuleVariableReference above = fixture.actionReference(fixture.producer, fixture.actionNodeID);
    const RuleVariableReference below = fixture.actionReference(fixture.below, fixture.belowNodeID);
    context.actionOutputs->record({{above.key, RuleComponentValue::string(QStringLiteral("up"))}},
                                  fixture.actionNodeID, fixture.producer.id);
    context.actionOutputs->record({{below.key, RuleComponentValue::string(QStringLiteral("down"))}},
                                  fixture.belowNodeID, fixture.below.id);
    const RuleActionVariableResolver resolver = resolverFor(context, {above, below});
    EXPECT_TRUE(resolver.availableVariable(above));
    EXPECT_EQ(runTask(resolver.value(above)), RuleComponentValue::string(QStringLiteral("up")));
    EXPECT_FALSE(resolver.availableVariable(below));
    EXPECT_EQ(runTask(resolver.value(below)), std::nullopt);

    // A producer named in the wrong node is not available either.
    const RuleVariableReference misplaced = fixture.actionReference(fixture.producer, fixture.belowNodeID);
    EXPECT_FALSE(resolverFor(context, {misplaced}).availableVariable(misplaced));
    // Without an output store the variable stays available but has no value.
    context.actionOutputs.reset();
    const RuleActionVariableResolver storeless = resolverFor(context, {above});
    EXPECT_TRUE(storeless.availableVariable(above));
    EXPECT_EQ(runTask(storeless.value(above)), std::nullopt);
}

TEST_F(RuleActionVariableResolverTest, TriggerOutputsAreReadOnlyFromTheTriggerThatFired) {
    RuleActionContext context = fixture.context();
    const RuleVariableReference first = fixture.triggerReference(fixture.firstTrigger);
    const RuleVariableReference second = fixture.triggerReference(fixture.secondTrigger);
    const RuleActionVariableResolver resolver = resolverFor(context, {first, second});
    EXPECT_EQ(runTask(resolver.value(first)), RuleComponentValue::number(42));
    EXPECT_TRUE(resolver.availableVariable(second));
    EXPECT_EQ(runTask(resolver.value(second)), std::nullopt);

    // The same trigger with a changed configuration has another key.
    RuleActionContext changed = context;
    changed.rule.ruleData.instances[0].configuration.values[QStringLiteral("durationValue")] =
        RuleComponentValue::number(7);
    EXPECT_EQ(runTask(resolverFor(changed, {first}).value(first)), std::nullopt);

    // A producer not named at construction is unknown to the resolver.
    EXPECT_FALSE(resolverFor(context, {first}).availableVariable(second));
}

TEST_F(RuleActionVariableResolverTest, CommonVariablesComeFromTheSnapshotAndTheTriggerName) {
    RuleActionContext context = fixture.context();
    context.commonVariableResolver.fixedSnapshot = RuleComponentValue::Dictionary{
        {QStringLiteral("common.clipboard-text"), RuleComponentValue::string("clip")}};
    context.commonVariableResolver.catalog = fixture.catalog;
    RuleVariableReference clipboard = ActionRuleFixture::commonReference("common.clipboard-text");
    const RuleVariableReference name = ActionRuleFixture::commonReference("common.trigger-name");
    // Producer ids on a common reference change nothing.
    RuleVariableReference withIDs = clipboard;
    withIDs.producerNodeID = fixture.actionNodeID;
    withIDs.producerInstanceID = fixture.producer.id;
    const RuleActionVariableResolver resolver = resolverFor(context, {clipboard, name});
    EXPECT_EQ(runTask(resolver.value(clipboard)), RuleComponentValue::string("clip"));
    EXPECT_EQ(runTask(resolver.value(name)), RuleComponentValue::string(QStringLiteral("Idle")));
    EXPECT_EQ(runTask(resolver.value(ActionRuleFixture::commonReference("common.focused-window"))),
              std::nullopt);

    // A snapshot lacking a key gives nothing, even with a provider at hand.
    int providerCalls = 0;
    context.commonVariableResolver.valueProvider = [&](const QString&, const QDateTime&) {
        ++providerCalls;
        return std::optional(RuleComponentValue::string("live"));
    };
    EXPECT_EQ(runTask(resolverFor(context, {})
                          .value(ActionRuleFixture::commonReference("common.frontmost-application"))),
              std::nullopt);
    EXPECT_EQ(providerCalls, 0);
}

TEST_F(RuleActionVariableResolverTest, AnActionOutsideTheRuleHasNoResolver) {
    RuleActionContext context = fixture.context();
    context.action.id = QUuid::createUuid();
    EXPECT_FALSE(RuleActionVariableResolver::make(context, {}));
}

} // namespace
} // namespace mivo
