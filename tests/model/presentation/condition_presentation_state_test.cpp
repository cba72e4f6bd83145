#include "model/catalog/trigger_keys.h"
#include "model/conditions/rule_condition_expression.h"
#include "model/presentation/condition_presentation.h"
#include "model/qt_printers.h"
#include "model/variable_test_catalog.h"

#include <gtest/gtest.h>

using namespace mivo;
using namespace Qt::StringLiterals;
using Op = RuleValueOperator;
using Segment = RuleComponentDescriptionSegment;

namespace {

const QDateTime kNow(QDate(2025, 3, 7), QTime(10, 20, 30), Qt::UTC);
const QString kFullTemplate = u"{subject} {source} {prefix} {operator} {operand}"_s;

RuleAvailableVariable commonVariable(RuleValueSchema schema, const QString& inlineSummary = kFullTemplate) {
    RuleAvailableVariable variable;
    variable.reference.source = RuleVariableReference::Source::common;
    variable.reference.key = u"common.test-level"_s;
    variable.title = u"Test Level"_s;
    variable.conditionSubject = u"The test level"_s;
    variable.inlineSummary = inlineSummary;
    variable.schema = std::move(schema);
    variable.requiredPermissions = {RuleSystemPermissionRequirement::accessibility};
    return variable;
}

RuleComponentInstance conditionOn(const RuleVariableReference& reference, Op op, const QString& key = {}) {
    RuleConditionExpression expression;
    expression.variable = reference;
    expression.comparisonOperator = op;
    expression.operand = RuleComponentValue::integer(5);
    RuleComponentInstance instance;
    instance.id = QUuid::fromString(u"00000000-0000-0000-0000-000000000042"_s);
    instance.key = RuleComponentKey(key.isEmpty() ? reference.key : key);
    instance.configuration.values = expression.configurationValues();
    return instance;
}

RuleConditionPresentationState resolved(const RuleAvailableVariable& variable, Op op) {
    RuleVariableScope scope;
    scope.commonVariables = {variable};
    return RuleConditionPresentationState::resolveInScope(conditionOn(variable.reference, op), scope, kNow);
}

/// "text:..." / "parameter:id" per segment.
QStringList shape(const QList<Segment>& segments) {
    QStringList result;
    for (const Segment& segment : segments) {
        result.append(segment.asText() ? u"text:"_s + *segment.asText()
                                       : u"parameter:"_s + segment.asParameter()->id);
    }
    return result;
}

} // namespace

TEST(ConditionPresentationStateTest, TheFullTemplateShowsPrefixAndOperandOnlyWhereTheyBelong) {
    struct Case {
        Op op;
        QStringList expected;
    };
    const std::vector<Case> cases{
        {Op::lessThan,
         {u"text:The test level"_s, u"text:is"_s, u"parameter:operator"_s, u"parameter:operand"_s}},
        {Op::equals, {u"text:The test level"_s, u"parameter:operator"_s, u"parameter:operand"_s}},
        {Op::isTrue, {u"text:The test level"_s, u"text:is"_s, u"parameter:operator"_s}},
    };
    RuleValueSchema schema = RuleValueSchema::number();
    schema.operators = {Op::equals, Op::lessThan, Op::isTrue};
    for (const Case& c : cases) {
        const auto state = resolved(commonVariable(schema), c.op);
        ASSERT_TRUE(state.configured());
        const auto& descriptor = state.configured()->descriptor;
        EXPECT_EQ(shape(descriptor.segments), c.expected);
        EXPECT_EQ(descriptor.kind, RuleComponentKind::condition);
        EXPECT_EQ(descriptor.title, u"Test Level"_s);
        EXPECT_EQ(descriptor.requiredPermissions, QList{RuleSystemPermissionRequirement::accessibility});
    }
}

TEST(ConditionPresentationStateTest, TextBetweenPlaceholdersIsTrimmedAndUnknownNamesGiveNoSentence) {
    const RuleValueSchema& schema = RuleValueSchema::number();
    auto state = resolved(commonVariable(schema, u"{subject} is {operand}"_s), Op::lessThan);
    ASSERT_TRUE(state.configured());
    EXPECT_EQ(shape(state.configured()->descriptor.segments),
              (QStringList{u"text:The test level"_s, u"text:is"_s, u"parameter:operand"_s}));

    state = resolved(commonVariable(schema, u"{subject} is {value}"_s), Op::lessThan);
    ASSERT_TRUE(state.unavailable());
    EXPECT_EQ(*state.unavailable(), unreadableConditionPresentation());
}

TEST(ConditionPresentationStateTest, UnreadableAndMissingVariablesGiveTheirTexts) {
    const RuleAvailableVariable variable = commonVariable(RuleValueSchema::number());
    RuleVariableScope scope;
    scope.commonVariables = {variable};

    // The values name another variable than the instance key.
    auto state = RuleConditionPresentationState::resolveInScope(
        conditionOn(variable.reference, Op::equals, u"common.other"_s), scope, kNow);
    ASSERT_TRUE(state.unavailable());
    EXPECT_EQ(state.unavailable()->status, u"Unknown condition"_s);
    EXPECT_EQ(state.unavailable()->validationMessage, u"Select a valid condition."_s);

    RuleVariableReference deleted;
    deleted.source = RuleVariableReference::Source::trigger;
    deleted.producerNodeID = QUuid::createUuid();
    deleted.producerInstanceID = QUuid::createUuid();
    deleted.key = u"trigger.test.value"_s;
    state = RuleConditionPresentationState::resolveInScope(conditionOn(deleted, Op::equals), scope, kNow);
    ASSERT_TRUE(state.unavailable());
    EXPECT_EQ(state.unavailable()->detail, RuleComponentUnavailableDetail::replaceOrRemove);
    EXPECT_TRUE(state.unavailable()->status.endsWith(u"from a deleted trigger."_s))
        << state.unavailable()->status.toStdString();
}

TEST(ConditionPresentationStateTest, AnUnlistedOperatorLeavesTheOperandOptional) {
    RuleValueSchema schema = RuleValueSchema::number();
    schema.operators = {Op::equals, Op::lessThan};
    const auto state = resolved(commonVariable(schema), Op::contains);
    ASSERT_TRUE(state.configured());
    const auto& descriptor = state.configured()->descriptor;
    ASSERT_EQ(descriptor.parameters.size(), 2);
    EXPECT_EQ(descriptor.parameters[0].id, u"operator"_s);
    ASSERT_EQ(descriptor.parameters[0].schema.options.size(), 2);
    EXPECT_EQ(descriptor.parameters[0].schema.options[1].key, u"lessThan"_s);
    EXPECT_FALSE(descriptor.parameters[1].isRequired);
    EXPECT_FALSE(shape(descriptor.segments).contains(u"text:is"_s));
}

TEST(ConditionPresentationStateTest, OperandTitlesAndDateOperatorTitles) {
    auto [op, operand] = operatorAndOperandParameters(u"common.now"_s, RuleValueSchema::dateTime(),
                                                      Op::lessThan, std::nullopt, kNow);
    EXPECT_EQ(operand.title, u"Date and Time"_s);
    EXPECT_TRUE(operand.isRequired);
    EXPECT_EQ(operand.defaultValue, RuleComponentValue::date(kNow));
    for (const RuleValueOption& option : op.schema.options) {
        if (option.key == u"lessThan") {
            EXPECT_TRUE(option.title.startsWith(u"Is "_s)) << option.title.toStdString();
        }
        // A date's (in)equality phrase already reads "is"; it gains no second one.
        if (option.key == u"equals") {
            EXPECT_EQ(option.title, u"Is"_s);
            EXPECT_EQ(option.sentenceTitle, u"is"_s);
        }
    }

    std::tie(op, operand) =
        operatorAndOperandParameters(u"k"_s, RuleValueSchema::text(), Op::equals, u"Window Title"_s, kNow);
    EXPECT_EQ(operand.title, u"Window Title"_s);
    std::tie(op, operand) = operatorAndOperandParameters(u"k"_s, RuleValueSchema::text(), Op::matchesRegex,
                                                         u"Window Title"_s, kNow);
    EXPECT_EQ(operand.title, u"Regular Expression"_s);
    std::tie(op, operand) =
        operatorAndOperandParameters(u"k"_s, RuleValueSchema::text(), Op::isEmpty, std::nullopt, kNow);
    EXPECT_FALSE(operand.isRequired);
    EXPECT_EQ(op.id, u"operator"_s);
    EXPECT_TRUE(op.isRequired);
    EXPECT_EQ(op.schema.display, RuleValueDisplay::menu);
}

namespace {

const char* const kAppNameCondition = R"({"variableSource": "trigger",
    "variableKey": "trigger.application-window.app-launch.appName",
    "producerNodeID": "00000000-0000-0000-0000-000000000001",
    "producerInstanceID": "00000000-0000-0000-0000-000000000010",
    "operator": "equals", "operand": "Mail"})";

// Trigger node `triggerNodeID` (app launch 10, and hot key 11 when asked)
// └ condition node 2: the launched app's name (from node 1, instance 10) equals "Mail"
RuleNode ruleWithTriggers(bool withHotKey, int triggerNodeID = 1) {
    using test::instance;
    using test::withInstances;
    RuleNode condition =
        withInstances(test::condition(2),
                      {instance(20, "trigger.application-window.app-launch.appName", kAppNameCondition)});
    std::vector<RuleComponentInstance> triggers{instance(10, TriggerKeys::appLaunch.data())};
    if (withHotKey) {
        triggers.push_back(instance(11, TriggerKeys::inputHotKeyPressed.data()));
    }
    return withInstances(test::trigger(triggerNodeID, {condition}), triggers);
}

} // namespace

TEST(ConditionPresentationResolveTest, ATriggerOutputIsFoundAtTheConditionsNode) {
    test::VariableTestCatalog fixture;
    const RuleNode root = ruleWithTriggers(false);
    const RuleComponentInstance& condition = root.children[0].instances[0];

    const auto state = RuleConditionPresentationState::resolve(condition, &root, fixture.catalog, kNow);
    ASSERT_TRUE(state.configured());
    const RuleConditionResolvedPresentation& resolved = *state.configured();
    EXPECT_EQ(resolved.variable.reference.key, u"trigger.application-window.app-launch.appName"_s);
    EXPECT_EQ(resolved.availabilityHelp, std::nullopt);
    const QStringList segments = shape(resolved.descriptor.segments);
    ASSERT_GE(segments.size(), 3);
    EXPECT_TRUE(segments.contains(u"text:from Application Launched"_s)) << segments.join(u", ").toStdString();
    EXPECT_EQ(segments.mid(segments.size() - 2),
              (QStringList{u"parameter:operator"_s, u"parameter:operand"_s}));

    // With a second trigger on the node the output has a value only in some runs.
    const RuleNode twoTriggers = ruleWithTriggers(true);
    const auto helped = RuleConditionPresentationState::resolve(twoTriggers.children[0].instances[0],
                                                                &twoTriggers, fixture.catalog, kNow);
    ASSERT_TRUE(helped.configured());
    EXPECT_TRUE(helped.configured()->availabilityHelp);
}

TEST(ConditionPresentationResolveTest, AMissingOrUnreachableVariableIsAnInvalidVariable) {
    test::VariableTestCatalog fixture;
    const RuleNode root = ruleWithTriggers(false);
    // The stored producer node 1 is gone once the trigger node is replaced by node 9.
    const RuleNode replaced = ruleWithTriggers(false, 9);
    const RuleNode triggerOnly =
        test::withInstances(test::trigger(1), {test::instance(10, TriggerKeys::appLaunch.data())});
    RuleVariableReference gone;
    gone.source = RuleVariableReference::Source::common;
    gone.key = u"common.no-such-variable"_s;

    // The variable is named by its title, or by its key when no definition is left to title it;
    // bold in the status and preview, plain inside the quotes of the instruction.
    struct Case {
        const char* name;
        RuleComponentInstance condition;
        const RuleNode* root;
        QString statusEnd;
        QString variableTitle;
    };
    const std::vector<Case> cases{
        {"no root", root.children[0].instances[0], nullptr, u"from a deleted trigger."_s, u"App Name"_s},
        {"producer gone", replaced.children[0].instances[0], &replaced, u"from a deleted trigger."_s,
         u"App Name"_s},
        // An instance that is not in the tree has no scope.
        {"not in the rule", root.children[0].instances[0], &triggerOnly, u"from a deleted trigger."_s,
         u"App Name"_s},
        {"unknown common variable", conditionOn(gone, Op::equals), &root, u"from a deleted action."_s,
         u"common.no-such-variable"_s},
    };
    for (const Case& c : cases) {
        const auto state =
            RuleConditionPresentationState::resolve(c.condition, c.root, fixture.catalog, kNow);
        ASSERT_TRUE(state.unavailable()) << c.name;
        const RuleComponentUnavailablePresentation& texts = *state.unavailable();
        EXPECT_EQ(texts.detail, RuleComponentUnavailableDetail::replaceOrRemove) << c.name;
        EXPECT_EQ(texts.status, u"Invalid Variable **"_s + c.variableTitle + u"** "_s + c.statusEnd)
            << c.name;
        EXPECT_EQ(texts.previewText, u"Invalid Variable: **"_s + c.variableTitle + u"**"_s) << c.name;
        EXPECT_EQ(texts.validationMessage,
                  u"Choose another variable or remove \u201C"_s + c.variableTitle + u"\u201D."_s)
            << c.name;
        EXPECT_EQ(texts.title, std::nullopt) << c.name;
    }

    // A readable condition whose instance key names another variable is unreadable, not invalid.
    RuleComponentInstance mismatched = root.children[0].instances[0];
    mismatched.key = RuleComponentKey(u"common.clipboard-text"_s);
    const auto unreadable = RuleConditionPresentationState::resolve(mismatched, &root, fixture.catalog, kNow);
    ASSERT_TRUE(unreadable.unavailable());
    EXPECT_EQ(*unreadable.unavailable(), unreadableConditionPresentation());
}
