#include "model/catalog/common_variable_definitions.h"
#include "model/conditions/wait_until_configuration.h"
#include "model/variables/rule_available_variable.h"
#include "platform/sim/simulated_clock.h"
#include "qt_printers.h"
#include "test_values.h"

#include <gtest/gtest.h>

using namespace mivo;
using namespace mivo::test;
using namespace Qt::StringLiterals;

namespace {

RuleComponentValue::Dictionary dictionaryOf(const char* json) { return *value(json).asDictionary(); }

RuleAvailableVariable commonVariable(const QString& key, RuleValueSchema schema) {
    RuleAvailableVariable variable;
    variable.reference.source = RuleVariableReference::Source::common;
    variable.reference.key = key;
    variable.title = key;
    variable.schema = std::move(schema);
    return variable;
}

} // namespace

TEST(WaitUntilConfigurationTest, DecodesACommonConditionWithATimeout) {
    struct Case {
        const char* values;
        std::optional<qint64> duration; ///< none: no configuration
        const char* unit;
    };
    const std::vector<Case> cases{
        {R"({"variableSource": "common", "variableKey": "common.is-weekend", "operator": "isTrue",
             "timeoutDuration": 30, "timeoutUnit": "seconds"})",
         30, "seconds"},
        {R"({"variableSource": "common", "variableKey": "common.is-weekend", "operator": "isTrue",
             "timeoutDuration": 2.5, "timeoutUnit": "minutes"})",
         0, "minutes"},
        {R"({"variableSource": "common", "variableKey": "common.is-weekend", "operator": "isTrue",
             "timeoutDuration": "30", "timeoutUnit": "minutes"})",
         0, "minutes"},
        {R"({"variableSource": "common", "variableKey": "common.is-weekend", "operator": "isTrue",
             "timeoutDuration": null, "timeoutUnit": "minutes"})",
         0, "minutes"},
        {R"({"variableSource": "common", "variableKey": "common.is-weekend", "operator": "isTrue",
             "timeoutUnit": "minutes"})",
         std::nullopt, ""},
        {R"({"variableSource": "common", "variableKey": "common.is-weekend", "operator": "isTrue",
             "timeoutDuration": 5, "timeoutUnit": "hours"})",
         std::nullopt, ""},
        {R"({"variableSource": "common", "variableKey": "common.is-weekend", "operator": "isTrue",
             "timeoutDuration": 5, "timeoutUnit": "Minutes"})",
         std::nullopt, ""},
        {R"({"variableSource": "common", "variableKey": "common.is-weekend", "operator": "equal",
             "timeoutDuration": 5, "timeoutUnit": "minutes"})",
         std::nullopt, ""},
        {R"({"variableSource": "trigger", "variableKey": "trigger.system.wake.time", "operator": "exists",
             "producerNodeID": "00000000-0000-0000-0000-000000000001",
             "producerInstanceID": "00000000-0000-0000-0000-000000000002",
             "timeoutDuration": 5, "timeoutUnit": "minutes"})",
         std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values);
        const auto values = dictionaryOf(c.values);
        const auto decoded = RuleWaitUntilConfiguration::decode(values);
        ASSERT_EQ(decoded.has_value(), c.duration.has_value());
        EXPECT_EQ(RuleWaitUntilConfiguration::fromConfigurationValues(values), decoded);
        if (decoded) {
            EXPECT_EQ(decoded->timeoutDuration, *c.duration);
            EXPECT_EQ(decoded->timeoutValue, values.at(u"timeoutDuration"_s));
            EXPECT_EQ(timeoutUnitRawValue(decoded->timeoutUnit), QString::fromLatin1(c.unit));
            EXPECT_EQ(decoded->expression.variable.key, u"common.is-weekend"_s);
        }
    }
}

TEST(WaitUntilConfigurationTest, SelectingAVariableRewritesTheConditionAndKeepsTheTimeout) {
    SimulatedClock clock;
    RuleComponentValue::Dictionary values = dictionaryOf(
        R"({"variableSource": "trigger", "variableKey": "old", "operator": "equals", "operand": "x",
            "producerNodeID": "00000000-0000-0000-0000-000000000001", "extra": 1,
            "timeoutDuration": 5, "timeoutUnit": "seconds"})");

    const RuleValueSchema flag(
        RuleValueSchema::Init{.valueType = RuleValueType::boolean,
                              .operators = QList{RuleValueOperator::isTrue, RuleValueOperator::isFalse}});
    RuleWaitUntilConfiguration::selectVariable(commonVariable(u"common.flag"_s, flag), values, clock);
    EXPECT_EQ(values, dictionaryOf(R"({"variableSource": "common", "variableKey": "common.flag",
                                       "operator": "isTrue", "timeoutDuration": 5, "timeoutUnit": "seconds"})"));

    const RuleValueSchema bare(
        RuleValueSchema::Init{.valueType = RuleValueType::number, .operators = QList<RuleValueOperator>{}});
    values.erase(u"timeoutUnit"_s);
    RuleWaitUntilConfiguration::selectVariable(commonVariable(u"common.count"_s, bare), values, clock);
    EXPECT_EQ(values, dictionaryOf(R"({"variableSource": "common", "variableKey": "common.count",
                                       "operator": "equals", "operand": {"$number": 0}, "timeoutDuration": 5})"));
}

TEST(WaitUntilConfigurationTest, TheVariableParameterOffersTheWaitableCommonVariables) {
    const RuleParameterDefinition parameter = RuleWaitUntilConfiguration::variableParameter();
    EXPECT_EQ(parameter.id, u"variableKey"_s);
    EXPECT_EQ(parameter.title, u"Variable"_s);
    EXPECT_TRUE(parameter.isRequired);
    EXPECT_EQ(parameter.schema.display, RuleValueDisplay::menu);
    EXPECT_TRUE(parameter.schema.operators.isEmpty());
    QStringList keys;
    for (const RuleValueOption& option : parameter.schema.options) {
        keys.append(option.key);
        EXPECT_FALSE(option.title.isEmpty());
        EXPECT_EQ(option.sentenceTitle, std::nullopt);
    }
    QStringList expected;
    for (const RuleVariableDefinition& definition : waitUntilCommonVariableDefinitions()) {
        expected.append(definition.key);
    }
    EXPECT_EQ(keys, expected);
    EXPECT_FALSE(keys.contains(u"common.trigger-name"_s));
    EXPECT_FALSE(keys.isEmpty());
}
