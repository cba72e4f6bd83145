#include "engine/configuration/rule_typed_configuration.h"
#include "model/configurations/rule_sourced_value.h"

#include <gtest/gtest.h>

namespace mivo {
using namespace Qt::StringLiterals;
namespace {

using Dictionary = RuleComponentValue::Dictionary;

RuleParameterDefinition parameter(const char* id, RuleValueType type, bool required = false,
                                  RuleValueCardinality cardinality = RuleValueCardinality::single) {
    RuleParameterDefinition definition;
    definition.id = QString::fromLatin1(id);
    definition.valueType = type;
    definition.schema = RuleValueSchema(type);
    definition.schema.cardinality = cardinality;
    definition.isRequired = required;
    return definition;
}

RuleComponentValue variableReference() {
    RuleVariableReference reference;
    reference.source = RuleVariableReference::Source::common;
    reference.key = QStringLiteral("common.clipboard-text");
    return sourcedComponentValueForEditor(reference);
}

struct Case {
    const char* name;
    QList<RuleParameterDefinition> parameters;
    Dictionary configured;
    /// Empty: the build succeeds.
    QString error;
};

TEST(RuleTypedConfiguration, ChecksCardinalityTypeAndPresenceInOrder) {
    using T = RuleValueType;
    using V = RuleComponentValue;
    const auto text = [](const char* s) {
        return V::string(QString::fromUtf8(s));
    };
    const auto twoItems = V::array({V::integer(1), V::integer(2)});
    RuleParameterDefinition whenMode = parameter("target", T::string);
    whenMode.requiredWhen = {{QStringLiteral("mode"), {QStringLiteral("file")}}};
    const std::vector<Case> cases = {
        {"absent optional", {parameter("x", T::string)}, {}, {}},
        {"blank required text",
         {parameter("x", T::string, true)},
         {{"x", text(" \n")}},
         "Missing required configuration value: x"},
        {"blank list items",
         {parameter("x", T::stringList, true)},
         {{"x", V::stringList({" ", ""})}},
         "Missing required configuration value: x"},
        {"one filled list item",
         {parameter("x", T::stringList, true)},
         {{"x", V::stringList({" ", "a"})}},
         {}},
        {"required null",
         {parameter("x", T::string, true)},
         {{"x", V::null()}},
         "Missing required configuration value: x"},
        {"integer for number", {parameter("x", T::number)}, {{"x", V::integer(3)}}, {}},
        {"number for integer",
         {parameter("x", T::integer)},
         {{"x", V::number(3.5)}},
         "Invalid configuration type for x, expected integer"},
        {"variable for number", {parameter("x", T::number, true)}, {{"x", variableReference()}}, {}},
        {"variable for string",
         {parameter("x", T::string)},
         {{"x", variableReference()}},
         "Invalid configuration type for x, expected string"},
        {"null array",
         {parameter("x", T::array)},
         {{"x", V::null()}},
         "Invalid configuration cardinality for x"},
        {"list for array",
         {parameter("x", T::array)},
         {{"x", V::stringList({"a"})}},
         "Invalid configuration cardinality for x"},
        {"empty required array",
         {parameter("x", T::array, true)},
         {{"x", V::array({})}},
         "Invalid configuration cardinality for x"},
        {"two items, single",
         {parameter("x", T::array)},
         {{"x", twoItems}},
         "Invalid configuration cardinality for x"},
        {"two items, multiple",
         {parameter("x", T::array, false, RuleValueCardinality::multiple)},
         {{"x", twoItems}},
         {}},
        {"first failure wins",
         {parameter("a", T::integer, true), parameter("b", T::string)},
         {{"b", V::integer(1)}},
         "Missing required configuration value: a"},
        {"required when listed",
         {parameter("mode", T::string), whenMode},
         {{"mode", text("file")}},
         "Missing required configuration value: target"},
        {"not required when unlisted", {parameter("mode", T::string), whenMode}, {{"mode", text("url")}}, {}},
        {"not required for a number",
         {parameter("mode", T::number), whenMode},
         {{"mode", V::integer(1)}},
         {}},
        {"undeclared keys stay", {}, {{"free", V::integer(1)}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            const auto typed = RuleTypedConfiguration::make(c.configured, {}, c.parameters);
            EXPECT_TRUE(c.error.isEmpty()) << "built, expected " << c.error.toStdString();
            EXPECT_EQ(typed.values, c.configured);
        } catch (const RuleTypedConfigurationError& error) {
            EXPECT_EQ(error.message(), c.error);
        }
    }
}

TEST(RuleTypedConfiguration, ConfiguredValuesWinOverDefaults) {
    const Dictionary defaults = {{"operator", RuleComponentValue::string(QStringLiteral("equals"))},
                                 {"operand", RuleComponentValue::integer(1)}};
    const auto typed = RuleTypedConfiguration::make({{"operand", RuleComponentValue::integer(5)}}, defaults,
                                                    {parameter("operand", RuleValueType::integer, true)});
    EXPECT_EQ(typed.values, (Dictionary{{"operator", RuleComponentValue::string(QStringLiteral("equals"))},
                                        {"operand", RuleComponentValue::integer(5)}}));
}

TEST(RuleTypedConfiguration, ErrorsNameTheParameterAndExpectedType) {
    try {
        RuleTypedConfiguration::make({{"count", RuleComponentValue::string(QStringLiteral("3"))}}, {},
                                     {parameter("count", RuleValueType::integer)});
        FAIL() << "expected an error";
    } catch (const RuleTypedConfigurationError& error) {
        EXPECT_EQ(error.kind(), RuleTypedConfigurationError::Case::invalidType);
        EXPECT_EQ(error.parameterID(), u"count");
        EXPECT_EQ(error.expectedType(), RuleValueType::integer);
    }
}

} // namespace
} // namespace mivo
