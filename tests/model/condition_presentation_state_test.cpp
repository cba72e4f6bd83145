#include "model/conditions/condition_presentation.h"
#include "model/conditions/rule_condition_expression.h"
#include "qt_printers.h"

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
