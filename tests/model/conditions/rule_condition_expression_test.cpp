#include "model/conditions/rule_condition_expression.h"
#include "model/conditions/rule_content_payload.h"
#include "model/configurations/rule_text_composition.h"
#include "model/configurations/set_custom_variable_value_type.h"
#include "model/qt_printers.h"
#include "model/rule_document_fixtures.h"
#include "model/scoped_time_zone.h"
#include "model/test_values.h"

#include <gtest/gtest.h>

using namespace mivo;
using namespace Qt::StringLiterals;

namespace {

RuleComponentValue::Dictionary values(const char* json) { return *test::value(json).asDictionary(); }

} // namespace

TEST(ConditionReferenceTest, ReadsTheFlatKeys) {
    using Source = RuleVariableReference::Source;
    const struct {
        const char* json;
        std::optional<RuleVariableReference> expected;
    } cases[] = {
        {R"({"variableSource": "common", "variableKey": " \n common.clipboard-text \n"})",
         RuleVariableReference{Source::common, std::nullopt, std::nullopt, u"common.clipboard-text"_s}},
        {R"({"variableSource": "common", "variableKey": "   "})", std::nullopt},
        {R"({"variableSource": "common", "variableKey": 3})", std::nullopt},
        {R"({"variableSource": "Common", "variableKey": "common.clipboard-text"})", std::nullopt},
        {R"({"variableSource": " common", "variableKey": "common.clipboard-text"})", std::nullopt},
        // A common variable has no producer, so any id key (null included) spoils the map.
        {R"({"variableSource": "common", "variableKey": "common.x", "producerNodeID": null})", std::nullopt},
        {R"({"variableSource": "common", "variableKey": "common.x", "producerInstanceID": "junk"})",
         std::nullopt},
        {R"({"variableSource": "trigger", "variableKey": "trigger.system.login.username",
             "producerNodeID": "00000000-0000-0000-0000-000000000001",
             "producerInstanceID": "00000000-0000-0000-0000-000000000002"})",
         RuleVariableReference{Source::trigger, test::uuid(1), test::uuid(2),
                               u"trigger.system.login.username"_s}},
        // Ids are read by the one shared parser: trimmed, either case.
        {R"({"variableSource": "action", "variableKey": "action.copy-file.file",
             "producerNodeID": " 0000000a-0000-0000-0000-000000000001 ",
             "producerInstanceID": "0000000A-0000-0000-0000-000000000002\n"})",
         RuleVariableReference{Source::action, QUuid::fromString(u"0000000a-0000-0000-0000-000000000001"_s),
                               QUuid::fromString(u"0000000a-0000-0000-0000-000000000002"_s),
                               u"action.copy-file.file"_s}},
        {R"({"variableSource": "trigger", "variableKey": "k", "producerNodeID": "not-a-uuid",
             "producerInstanceID": "00000000-0000-0000-0000-000000000002"})",
         std::nullopt},
        {R"({"variableSource": "trigger", "variableKey": "k",
             "producerNodeID": "00000000-0000-0000-0000-000000000001"})",
         std::nullopt},
        // A variable key under the retired focus trigger is read under its current key.
        {R"({"variableSource": "trigger",
             "variableKey": "trigger.application-window.window-focus-changed.windowX",
             "producerNodeID": "00000000-0000-0000-0000-000000000001",
             "producerInstanceID": "00000000-0000-0000-0000-000000000002"})",
         RuleVariableReference{Source::trigger, test::uuid(1), test::uuid(2),
                               u"trigger.application-window.focused-window-changed.windowX"_s}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(variableReferenceFromConditionConfiguration(values(c.json)), c.expected) << c.json;
    }
}

TEST(ConditionExpressionTest, OperatorsAndOperands) {
    const auto read = [](const char* json) {
        return RuleConditionExpression::fromConfiguration(values(json));
    };
    EXPECT_FALSE(read(R"({"variableSource": "common", "variableKey": "common.x", "operator": "equal"})"));
    EXPECT_FALSE(read(R"({"variableSource": "common", "variableKey": "common.x"})"));
    const auto is = read(R"({"variableSource": "common", "variableKey": "common.x", "operator": "is"})");
    ASSERT_TRUE(is);
    EXPECT_EQ(is->comparisonOperator, RuleValueOperator::isApplication);
    EXPECT_EQ(is->operand, std::nullopt);
    const auto withNull = read(
        R"({"variableSource": "common", "variableKey": "common.x", "operator": "isEmpty", "operand": null})");
    ASSERT_TRUE(withNull);
    EXPECT_EQ(withNull->operand, std::optional(RuleComponentValue::null()));
    EXPECT_NE(*withNull,
              *read(R"({"variableSource": "common", "variableKey": "common.x", "operator": "isEmpty"})"));
}

TEST(ConditionExpressionTest, FlatFormRoundTrips) {
    using Source = RuleVariableReference::Source;
    const RuleConditionExpression expressions[] = {
        {{Source::common, std::nullopt, std::nullopt, u"common.clipboard-text"_s},
         RuleValueOperator::contains,
         RuleComponentValue::string(u"x"_s)},
        {{Source::trigger, test::uuid(1), test::uuid(2), u"trigger.system.login.username"_s},
         RuleValueOperator::isEmpty,
         std::nullopt},
        {{Source::action, test::uuid(3), test::uuid(4), u"action.copy-file.file"_s},
         RuleValueOperator::equals,
         RuleComponentValue::null()},
    };
    for (const RuleConditionExpression& expression : expressions) {
        const RuleComponentValue::Dictionary flat = expression.configurationValues();
        EXPECT_EQ(flat.contains(u"operand"_s), expression.operand.has_value());
        EXPECT_EQ(flat.contains(u"producerNodeID"_s), expression.variable.producerNodeID.has_value());
        EXPECT_EQ(RuleConditionExpression::fromConfiguration(flat), expression)
            << test::text(RuleComponentValue::dictionary(flat));
    }
    EXPECT_EQ(test::text(RuleComponentValue::dictionary(expressions[1].configurationValues())),
              test::text(test::value(R"({"operator": "isEmpty",
                                         "producerInstanceID": "00000000-0000-0000-0000-000000000002",
                                         "producerNodeID": "00000000-0000-0000-0000-000000000001",
                                         "variableKey": "trigger.system.login.username",
                                         "variableSource": "trigger"})")));
}

TEST(ConditionExpressionTest, AnInstanceKeepsItsConditionOnlyWhenTheKeysAgree) {
    RuleComponentInstance instance{
        test::uuid(9),
        RuleComponentKey(u"common.clipboard-text"_s),
        {values(
            R"({"variableSource": "common", "variableKey": " common.clipboard-text", "operator": "isEmpty",
                    "timeoutDuration": 3})")}};
    EXPECT_TRUE(RuleConditionExpression::fromInstance(instance));
    EXPECT_TRUE(variableReferenceFromConditionInstance(instance));
    instance.key = RuleComponentKey(u"common.current-date"_s);
    EXPECT_FALSE(RuleConditionExpression::fromInstance(instance));
    EXPECT_FALSE(variableReferenceFromConditionInstance(instance));
    EXPECT_TRUE(RuleConditionExpression::fromConfiguration(instance.configuration.values));
}

TEST(ConditionExpressionTest, SupportedOperatorFallsBackOnlyForWeekdaysAndMonths) {
    RuleConditionExpression expression{{}, RuleValueOperator::equals, std::nullopt};
    EXPECT_EQ(expression.supportedOperator(RuleValueSchema::weekdaySet()), RuleValueOperator::isAnyOf);
    EXPECT_EQ(expression.supportedOperator(RuleValueSchema::monthSet()), RuleValueOperator::isAnyOf);
    EXPECT_EQ(expression.supportedOperator(RuleValueSchema::text()), RuleValueOperator::equals);
    EXPECT_EQ(expression.supportedOperator(RuleValueSchema::boolean()), std::nullopt);
    expression.comparisonOperator = RuleValueOperator::isTrue;
    EXPECT_EQ(expression.supportedOperator(RuleValueSchema::boolean()), RuleValueOperator::isTrue);
    EXPECT_EQ(expression.supportedOperator(RuleValueSchema::window()), std::nullopt);
}

TEST(ConditionExpressionTest, SixParameterDefinitions) {
    const auto& parameters = RuleConditionExpression::parameterDefinitions();
    ASSERT_EQ(parameters.size(), 6);
    QStringList ids;
    for (const RuleParameterDefinition& parameter : parameters) {
        ids.append(parameter.id);
        EXPECT_EQ(parameter.schema, RuleValueSchema::text());
        EXPECT_EQ(parameter.minimumItemCount, 1);
    }
    EXPECT_EQ(ids, (QStringList{u"variableSource"_s, u"variableKey"_s, u"producerNodeID"_s,
                                u"producerInstanceID"_s, u"operator"_s, u"operand"_s}));
    EXPECT_EQ(parameters[2].requiredWhen.at(u"variableSource"_s), (QStringList{u"trigger"_s, u"action"_s}));
    const RuleParameterDefinition& operand = parameters[5];
    EXPECT_EQ(operand.title, u"Value"_s);
    EXPECT_TRUE(operand.acceptsAnyValueType);
    const QStringList& operators = operand.requiredWhen.at(u"operator"_s);
    EXPECT_EQ(operators.size(), 15);
    EXPECT_EQ(operators.first(), u"equals"_s);
    EXPECT_EQ(operators.last(), u"isAnyOf"_s);
    EXPECT_FALSE(operators.contains(u"exists"_s));
}

TEST(DefaultOperandTest, OptionsFirstThenTheValueType) {
    test::ScopedTimeZone zone("Europe/Berlin");
    const QDateTime now(QDate(2024, 3, 5), QTime(14, 30, 15, 250), Qt::UTC);
    const RuleValueSchema numberWithOptions(
        {.valueType = RuleValueType::number, .options = {RuleValueOption{u"5"_s, u"Five"_s, {}, {}}}});
    EXPECT_EQ(defaultOperand(numberWithOptions, now), RuleComponentValue::string(u"5"_s));
    EXPECT_EQ(defaultOperand(RuleValueSchema::number(), now), RuleComponentValue::number(0));
    EXPECT_EQ(defaultOperand(RuleValueSchema::boolean(), now), RuleComponentValue::boolean(false));
    EXPECT_EQ(defaultOperand(RuleValueSchema::application(), now),
              RuleComponentValue::application(RuleApplicationReference{}));
    EXPECT_EQ(defaultOperand(RuleValueSchema::dateTime(), now),
              RuleComponentValue::date(QDateTime(QDate(2024, 3, 5), QTime(14, 30, 15), Qt::UTC)));
    // Midnight in Berlin, an hour before midnight UTC.
    EXPECT_EQ(defaultOperand(RuleValueSchema::date(), now),
              RuleComponentValue::date(QDateTime(QDate(2024, 3, 4), QTime(23, 0), Qt::UTC)));
    EXPECT_EQ(defaultOperand(RuleValueSchema::time(), now),
              RuleComponentValue::time(QDateTime(QDate(2024, 3, 5), QTime(14, 30, 15), Qt::UTC)));
}

TEST(ContentPayloadTest, KindAndPayloadAreReadApart) {
    const RuleComponentValue other = test::value(R"({"type": "video", "payload": 3})");
    const RuleContentPayload video = contentPayload(&other);
    EXPECT_EQ(video.kind, std::nullopt);
    EXPECT_EQ(video.payload, RuleComponentValue::integer(3));
    const RuleComponentValue text = RuleComponentValue::string(u"text"_s);
    EXPECT_EQ(contentPayload(&text).kind, std::nullopt);
    EXPECT_EQ(contentPayload(&text).payload, std::nullopt);
    EXPECT_EQ(contentPayload(nullptr).payload, std::nullopt);
    const RuleContentPayload defaults = contentPayload(&defaultContent());
    EXPECT_EQ(defaults.kind, RuleContentKind::text);
    EXPECT_EQ(defaults.payload, RuleTextComposition::defaultComponentValue());
}

TEST(SourcedBooleanTest, PlainOrTaggedBooleansOnly) {
    EXPECT_EQ(sourcedBoolean(RuleComponentValue::boolean(true)), true);
    EXPECT_EQ(sourcedBoolean(test::value(R"({"source": "boolean", "boolean": false})")), false);
    EXPECT_EQ(sourcedBoolean(test::value(R"({"source": "boolean", "boolean": "false"})")), std::nullopt);
    EXPECT_EQ(sourcedBoolean(test::value(R"({"source": "number", "boolean": true})")), std::nullopt);
    EXPECT_EQ(sourcedBoolean(RuleComponentValue::null()), std::nullopt);
}

TEST(SetCustomVariableValueTypeTest, ExactRawValuesAndOptions) {
    EXPECT_EQ(setCustomVariableValueTypeFromRawValue(u"text"_s), SetCustomVariableValueType::text);
    EXPECT_EQ(setCustomVariableValueTypeFromRawValue(u"Text"_s), std::nullopt);
    EXPECT_EQ(setCustomVariableValueTypeOption(SetCustomVariableValueType::application),
              (RuleValueOption{u"application"_s, u"Application"_s, std::nullopt, u"application"_s}));
    EXPECT_EQ(setCustomVariableRuleValueType(SetCustomVariableValueType::time), RuleValueType::time);
    EXPECT_EQ(setCustomVariableRuleValueType(SetCustomVariableValueType::image), std::nullopt);
}
