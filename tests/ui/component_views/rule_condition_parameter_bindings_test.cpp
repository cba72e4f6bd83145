#include "ui/component_views/rule_condition_parameter_bindings.h"
#include "ui/value_editing/value_editing_test_support.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

using Value = RuleComponentValue;

/// A condition instance held by the test, with every write and undo grouping recorded.
struct ConditionFixture {
    RuleComponentInstance instance;
    int writes = 0;
    QStringList groupingKeys;
    /// Writes made inside each grouping call.
    QList<int> writesPerGroup;

    RuleConditionParameterBindings bindings(std::optional<Value> operandDefault) {
        RuleInstanceBinding binding{[this] { return instance; },
                                    [this](const RuleComponentInstance& next) {
                                        ++writes;
                                        instance = next;
                                    }};
        RuleTextUndoGroupingAction grouping([this](const QString& key, const std::function<void()>& body) {
            groupingKeys << key;
            const int before = writes;
            body();
            writesPerGroup << writes - before;
        });
        return {binding, std::move(operandDefault), grouping};
    }
    const Value* entry(const QString& key) const {
        const auto found = instance.configuration.values.find(key);
        return found == instance.configuration.values.end() ? nullptr : &found->second;
    }
};

RuleParameterDefinition parameter(QString id, std::optional<Value> defaultValue = std::nullopt) {
    RuleParameterDefinition definition =
        test::parameterWith(std::move(id), RuleValueSchema(RuleValueType::string));
    definition.defaultValue = std::move(defaultValue);
    return definition;
}

TEST(ConditionParameterBindings, ReadsStoredValueElseDefaultElseNull) {
    ConditionFixture fixture;
    const auto bindings = fixture.bindings(std::nullopt);
    const RuleParameterDefinition withDefault = parameter("operand", Value::string("fallback"));
    const RuleParameterDefinition withoutDefault = parameter("operand");

    EXPECT_EQ(bindings.binding(withDefault).get(), Value::string("fallback"));
    EXPECT_EQ(bindings.binding(withoutDefault).get(), Value::null());

    fixture.instance.configuration.values["operand"] = Value::null();
    EXPECT_EQ(bindings.binding(withDefault).get(), Value::string("fallback"));
    EXPECT_EQ(bindings.binding(withoutDefault).get(), Value::null());

    fixture.instance.configuration.values["operand"] = Value::integer(3);
    EXPECT_EQ(bindings.binding(withDefault).get(), Value::integer(3));

    // Writing null stores null.
    bindings.binding(withDefault).set(Value::null());
    ASSERT_NE(fixture.entry("operand"), nullptr);
    EXPECT_TRUE(fixture.entry("operand")->isNull());
}

TEST(ConditionParameterBindings, OperatorKeepsOperandInStep) {
    struct Case {
        const char* name;
        std::optional<Value> storedOperand;
        Value chosenOperator;
        std::optional<Value> operandDefault;
        std::optional<Value> expectedOperand;
    };
    const Value stored = Value::string("kept");
    const Value fallback = Value::string("default");
    const QList<Case> cases = {
        {"exists removes the operand", stored, Value::string("exists"), fallback, std::nullopt},
        {"isEmpty removes the operand", stored, Value::string("isEmpty"), fallback, std::nullopt},
        {"equals without operand stores the default", std::nullopt, Value::string("equals"), fallback,
         fallback},
        {"contains keeps a stored operand", stored, Value::string("contains"), fallback, stored},
        {"isRunning takes an operand", std::nullopt, Value::string("isRunning"), fallback, fallback},
        {"no default adds nothing", std::nullopt, Value::string("equals"), std::nullopt, std::nullopt},
        {"unknown operator text leaves the operand", stored, Value::string("sortOf"), fallback, stored},
        {"unknown operator text adds nothing", std::nullopt, Value::string("sortOf"), fallback, std::nullopt},
        {"a non-string operator touches nothing", std::nullopt, Value::integer(1), fallback, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConditionFixture fixture;
        if (c.storedOperand) {
            fixture.instance.configuration.values["operand"] = *c.storedOperand;
        }
        fixture.bindings(c.operandDefault).binding(parameter("operator")).set(c.chosenOperator);
        ASSERT_NE(fixture.entry("operator"), nullptr);
        EXPECT_EQ(*fixture.entry("operator"), c.chosenOperator);
        const Value* operand = fixture.entry("operand");
        EXPECT_EQ(operand ? std::optional<Value>(*operand) : std::nullopt, c.expectedOperand);
    }
}

TEST(ConditionParameterBindings, ExistsThenEqualsStoresTheDefaultNotTheRemovedOperand) {
    ConditionFixture fixture;
    fixture.instance.configuration.values["operand"] = Value::string("typed");
    const auto bindings = fixture.bindings(Value::string("default"));
    bindings.binding(parameter("operator")).set(Value::string("exists"));
    EXPECT_EQ(fixture.entry("operand"), nullptr);
    bindings.binding(parameter("operator")).set(Value::string("equals"));
    ASSERT_NE(fixture.entry("operand"), nullptr);
    EXPECT_EQ(*fixture.entry("operand"), Value::string("default"));
}

TEST(ConditionParameterBindings, OtherParametersNeverTouchTheOperand) {
    ConditionFixture fixture;
    fixture.instance.configuration.values["operand"] = Value::string("kept");
    const auto bindings = fixture.bindings(Value::string("default"));
    bindings.binding(parameter("timeoutUnit")).set(Value::string("exists"));
    bindings.binding(parameter("timeoutDuration")).set(Value::integer(5));
    EXPECT_EQ(*fixture.entry("operand"), Value::string("kept"));
    bindings.binding(parameter("operand")).set(Value::string("typed"));
    EXPECT_EQ(*fixture.entry("operand"), Value::string("typed"));
    EXPECT_EQ(fixture.entry("operator"), nullptr);
}

TEST(ConditionParameterBindings, EachChoiceIsOneUndoGroupUnderAFreshKey) {
    ConditionFixture fixture;
    fixture.instance.configuration.values["operand"] = Value::string("typed");
    const auto bindings = fixture.bindings(Value::string("default"));
    bindings.binding(parameter("operator")).set(Value::string("exists"));
    bindings.binding(parameter("operator")).set(Value::string("equals"));
    // Each choice wrote operator and operand inside one grouping call.
    EXPECT_EQ(fixture.writesPerGroup, (QList<int>{2, 2}));
    ASSERT_EQ(fixture.groupingKeys.size(), 2);
    EXPECT_NE(fixture.groupingKeys[0], fixture.groupingKeys[1]);
}

} // namespace
} // namespace mivo
