#include "model/presentation/rule_summary.h"
#include "model/qt_printers.h"
#include "model/variable_test_catalog.h"

#include <gtest/gtest.h>

using namespace mivo;
using namespace Qt::StringLiterals;
using test::instance;
using test::withInstances;

namespace {

// A condition instance on a common variable: key and "variableKey" agree.
RuleComponentInstance commonCondition(const char* key, const char* op, const char* operand = nullptr) {
    QByteArray json = QByteArray(R"({"variableSource": "common", "variableKey": ")") + key +
                      R"(", "operator": ")" + op + '"';
    if (operand) {
        json += QByteArray(R"(, "operand": )") + operand;
    }
    return instance(5, key, (json + '}').constData());
}

} // namespace

TEST(RuleSummaryTest, ContextsOfCommonVariables) {
    const RuleNode root = test::trigger(1);
    const struct {
        RuleComponentInstance condition;
        const char* subject;
        const char* operatorTitle;
        std::optional<RuleValueOperator> supported;
        std::optional<RuleComponentValue> expected;
    } cases[] = {
        {commonCondition("common.clipboard-text", "equals", R"("x")"), "The clipboard text", "equals",
         RuleValueOperator::equals, RuleComponentValue::string(u"x"_s)},
        {commonCondition("common.clipboard-text", "exists"), "The clipboard text",
         "Choose a condition option", std::nullopt, std::nullopt},
        {commonCondition("common.clipboard-text", "isEmpty", "3"), "The clipboard text", "is empty",
         RuleValueOperator::isEmpty, RuleComponentValue::string(u"is empty"_s)},
        {commonCondition("common.battery-is-charging", "isFalse", "true"), "The battery", "not charging",
         RuleValueOperator::isFalse, RuleComponentValue::boolean(false)},
        {commonCondition("common.current-day-of-the-week", "equals", R"("2,3")"),
         "The current day of the week", "is", RuleValueOperator::isAnyOf,
         RuleComponentValue::string(u"2,3"_s)},
        {commonCondition("common.current-date", "lessThan"), "The current date", "before",
         RuleValueOperator::lessThan, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto context = RuleSummary::ConditionContext::make(c.condition, &root);
        ASSERT_TRUE(context) << c.subject;
        EXPECT_EQ(context->subject, QString::fromUtf8(c.subject));
        EXPECT_EQ(context->operatorTitle, QString::fromUtf8(c.operatorTitle)) << c.subject;
        EXPECT_EQ(context->comparisonOperator, c.supported) << c.subject;
        EXPECT_TRUE(context->schema);
        EXPECT_EQ(RuleSummary::expectedValue(c.condition, &root), c.expected) << c.operatorTitle;
    }
}

TEST(RuleSummaryTest, AConditionOnADeletedActionHasNoSchemaOrOperator) {
    const RuleNode root = withInstances(test::trigger(1, {test::action(2)}), {});
    const RuleComponentInstance condition = instance(5, "action.copy-file.file", R"({
        "variableSource": "action", "variableKey": "action.copy-file.file",
        "producerNodeID": "00000000-0000-0000-0000-000000000002",
        "producerInstanceID": "00000000-0000-0000-0000-000000000020",
        "operator": "equals", "operand": "x"})");
    const auto context = RuleSummary::ConditionContext::make(condition, &root);
    ASSERT_TRUE(context);
    EXPECT_EQ(context->schema, std::nullopt);
    EXPECT_EQ(context->comparisonOperator, std::nullopt);
    EXPECT_EQ(context->operatorTitle, u"Choose a condition option"_s);
    EXPECT_EQ(context->subject, u"The action.copy-file.file"_s);
    EXPECT_EQ(context->expression.operand, RuleComponentValue::string(u"x"_s));
    EXPECT_EQ(RuleSummary::expectedValue(condition, &root), std::nullopt);
}

TEST(RuleSummaryTest, NoConditionNoContext) {
    const RuleNode root = test::trigger(1);
    RuleComponentInstance condition = commonCondition("common.clipboard-text", "equal", R"("x")");
    EXPECT_FALSE(RuleSummary::ConditionContext::make(condition, &root));
    EXPECT_FALSE(RuleSummary::expectedValue(condition, &root));
    condition = commonCondition("common.clipboard-text", "equals", R"("x")");
    condition.key = RuleComponentKey(u"common.current-date"_s);
    EXPECT_FALSE(RuleSummary::ConditionContext::make(condition, &root));
}
