#include "action_test_fixture.h"
#include "engine/actions/rule_numeric_value_resolution.h"
#include "support/task_helpers.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace mivo {
namespace {

using test::ActionRuleFixture;
using test::runTask;
using Error = RuleNumericValueResolutionError;

RuleComponentValue sourcedVariable(const RuleVariableReference& reference) {
    RuleComponentValue::Dictionary entries = *RuleVariableReference::componentValue(reference).asDictionary();
    return RuleComponentValue::dictionary(
        {{QStringLiteral("source"), RuleComponentValue::string("variable")},
         {QStringLiteral("variable"), RuleComponentValue::dictionary(entries)}});
}

RuleAvailableVariable commonVariable(const char* key, RuleValueType type,
                                     QList<RuleSystemPermissionRequirement> permissions = {}) {
    RuleAvailableVariable variable;
    variable.reference = ActionRuleFixture::commonReference(key);
    variable.schema = RuleValueSchema(type);
    variable.requiredPermissions = std::move(permissions);
    return variable;
}

class NumericValueTest : public ::testing::Test {
protected:
    ActionRuleFixture fixture;
    int reads = 0;

    RuleActionContext context() {
        RuleActionContext made = fixture.context();
        made.commonVariableResolver.valueProvider = [this](const QString&, const QDateTime&) {
            ++reads;
            return std::optional(RuleComponentValue::integer(4));
        };
        made.permissions.unsatisfied = [](const QList<RuleSystemPermissionRequirement>& list) {
            QList<RuleSystemPermissionState> states;
            for (RuleSystemPermissionRequirement requirement : list) {
                states.append({requirement, RuleSystemPermissionStatus::denied});
            }
            return states;
        };
        return made;
    }

    std::optional<Error::Case> failureOf(const RuleComponentValue& value, bool asInteger = false) {
        RuleActionContext made = context();
        const RuleVariableScope scope = test::commonScope({
            commonVariable("common.test-number", RuleValueType::number),
            commonVariable("common.test-integer", RuleValueType::integer),
            commonVariable("common.test-guarded", RuleValueType::number,
                           {RuleSystemPermissionRequirement::accessibility}),
        });
        auto resolver = RuleActionVariableResolver::withScope(made, scope, {});
        try {
            if (asInteger) {
                runTask(resolveNumericValue(value, made, resolver));
            } else {
                runTask(resolveNumericParameter(value, made, resolver));
            }
        } catch (const Error& error) {
            return error.kind();
        }
        return std::nullopt;
    }
};

TEST_F(NumericValueTest, LiteralsAndNumberVariablesResolve) {
    EXPECT_EQ(runTask(resolveNumericParameter(RuleComponentValue::integer(3), context())), 3.0);
    EXPECT_EQ(
        runTask(resolveNumericParameter(
            RuleComponentValue::dictionary({{QStringLiteral("source"), RuleComponentValue::string("number")},
                                            {QStringLiteral("number"), RuleComponentValue::number(2.5)}}),
            context())),
        2.5);
    // The variable's integer value is read as a number.
    RuleActionContext made = context();
    const RuleVariableScope scope =
        test::commonScope({commonVariable("common.test-number", RuleValueType::number)});
    EXPECT_EQ(runTask(resolveNumericParameter(
                  sourcedVariable(ActionRuleFixture::commonReference("common.test-number")), made,
                  RuleActionVariableResolver::withScope(made, scope, {}))),
              4.0);
}

TEST_F(NumericValueTest, VariablesOfOtherTypesOrWithoutPermissionAreUnavailable) {
    EXPECT_EQ(failureOf(sourcedVariable(ActionRuleFixture::commonReference("common.test-integer"))),
              Error::Case::unavailable);
    EXPECT_EQ(failureOf(sourcedVariable(ActionRuleFixture::commonReference("common.test-guarded"))),
              Error::Case::unavailable);
    EXPECT_EQ(failureOf(sourcedVariable(ActionRuleFixture::commonReference("common.test-unknown"))),
              Error::Case::unavailable);
    EXPECT_EQ(failureOf(RuleComponentValue::string(QStringLiteral("3"))), Error::Case::unavailable);
    EXPECT_EQ(reads, 0);
}

TEST_F(NumericValueTest, IntegersMustBeWholeAndInRange) {
    constexpr double kTwoTo63 = 9223372036854775808.0;
    EXPECT_EQ(runTask(resolveNumericValue(RuleComponentValue::number(3.0), context())), 3);
    EXPECT_EQ(runTask(resolveNumericValue(RuleComponentValue::number(-kTwoTo63), context())),
              std::numeric_limits<qint64>::min());
    for (double refused : {2.5, kTwoTo63}) {
        SCOPED_TRACE(refused);
        EXPECT_EQ(failureOf(RuleComponentValue::number(refused), true), Error::Case::requiresInteger);
    }
    // Values never hold these, but a caller's arithmetic may.
    EXPECT_FALSE(exactInteger(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(exactInteger(std::nan("")));
}

} // namespace
} // namespace mivo
