#include "engine/conditions/rule_regular_expression_match.h"
#include "engine/conditions/rule_variable_condition_handler.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace Qt::StringLiterals;
using Op = RuleValueOperator;
using Value = RuleComponentValue;

/// Comparisons read the current locale's names: these tests pin an English one.
class RuleValueComparisonTest : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};

Value localTime(int hour, int minute, int second, int millisecond) {
    return Value::time(QDateTime(QDate(2026, 3, 2), QTime(hour, minute, second, millisecond)));
}

Value app(std::optional<QString> name, std::optional<QString> bundleIdentifier,
          std::optional<QString> path = {}) {
    return Value::application(
        RuleApplicationReference{std::move(name), std::move(bundleIdentifier), std::move(path)});
}

struct ComparisonCase {
    const char* what;
    Value value;
    Op comparisonOperator;
    std::optional<Value> operand;
    RuleValueSchema schema;
    bool passes;
};

TEST_F(RuleValueComparisonTest, OperatorsFollowTheirRules) {
    const RuleValueSchema number = RuleValueSchema::number();
    const RuleValueSchema text = RuleValueSchema::text();
    const RuleValueSchema list = RuleValueSchema::textList();
    const RuleValueSchema time = RuleValueSchema::time();
    const RuleValueSchema application = RuleValueSchema::application();
    const Value twoLists = Value::array({Value::integer(1)});
    const Value byName = app(u"Terminal"_s, std::nullopt);
    const Value byBundle = app(std::nullopt, u"org.gnome.Terminal"_s);
    const Value any = app(std::nullopt, RuleApplicationReference::anyApplicationBundleIdentifier());
    const std::vector<ComparisonCase> cases = {
        {"integer equals the same number", Value::integer(3), Op::equals, Value::number(3.0), number, true},
        {"integer equals another number", Value::integer(3), Op::equals, Value::number(3.5), number, false},
        {"integer differs from another number", Value::integer(3), Op::notEquals, Value::number(3.5), number,
         true},
        {"arrays are never equal", twoLists, Op::equals, twoLists, RuleValueSchema(RuleValueType::array),
         false},
        {"arrays are never different", twoLists, Op::notEquals, twoLists,
         RuleValueSchema(RuleValueType::array), false},
        {"case counts for equals", Value::string(u"Hello"_s), Op::equals, Value::string(u"hello"_s), text,
         false},
        {"canonically equivalent texts are equal", Value::string(u"caf\u00e9"_s), Op::equals,
         Value::string(u"cafe\u0301"_s), text, true},
        {"name alone vs bundle id alone: not equal", byName, Op::equals, byBundle, application, false},
        {"name alone vs bundle id alone: not different", byName, Op::notEquals, byBundle, application, false},
        {"bundle ids ignore case", app(u"Other"_s, u"ORG.GNOME.Terminal"_s), Op::isApplication, byBundle,
         application, true},
        {"only blanks are incomparable", app(u" "_s, u" "_s, u"\n"_s), Op::isNotApplication,
         app(u" "_s, u" "_s, u" "_s), application, false},
        {"the sentinel equals the sentinel", any, Op::isApplication, any, application, true},
        {"the sentinel operand never equals an application", byBundle, Op::isApplication, any, application,
         false},
        {"time later by fraction: greaterThan", localTime(10, 0, 0, 200), Op::greaterThan,
         localTime(10, 0, 0, 400), time, true},
        {"time later by fraction: equals", localTime(10, 0, 0, 200), Op::equals, localTime(10, 0, 0, 400),
         time, true},
        {"time later by fraction: not lessThan", localTime(10, 0, 0, 200), Op::lessThan,
         localTime(10, 0, 0, 400), time, false},
        {"weekday in lower case found", Value::string(u"monday"_s), Op::isAnyOf, Value::string(u"2, 3"_s),
         RuleValueSchema::weekdaySet(), true},
        {"weekday not listed", Value::string(u"Sunday"_s), Op::isAnyOf, Value::string(u"2,3"_s),
         RuleValueSchema::weekdaySet(), false},
        {"no weekday name", Value::string(u"Funday"_s), Op::isAnyOf, Value::string(u"1,2,3,4,5,6,7"_s),
         RuleValueSchema::weekdaySet(), false},
        {"month found", Value::string(u"march"_s), Op::isAnyOf, Value::string(u"3"_s),
         RuleValueSchema::monthSet(), true},
        {"spaces only are empty", Value::string(u"   "_s), Op::isEmpty, std::nullopt, text, true},
        {"zero is not empty", Value::integer(0), Op::isEmpty, std::nullopt, number, false},
        {"false is not empty", Value::boolean(false), Op::isEmpty, std::nullopt, RuleValueSchema::boolean(),
         false},
        {"contains with an empty operand list", Value::stringList({u"a"_s}), Op::contains,
         Value::stringList({}), list, false},
        {"doesNotContain with an empty operand list", Value::stringList({u"a"_s}), Op::doesNotContain,
         Value::stringList({}), list, false},
        {"contains every operand item", Value::stringList({u"a"_s, u"b"_s, u"c"_s}), Op::contains,
         Value::stringList({u"c"_s, u"a"_s}), list, true},
        {"contains only some operand items", Value::stringList({u"a"_s}), Op::contains,
         Value::stringList({u"a"_s, u"z"_s}), list, false},
        {"text without operand", Value::string(u"abc"_s), Op::contains, std::nullopt, text, false},
        {"regex anchored at the start matches", Value::string(u"abc"_s), Op::matchesRegex,
         Value::string(u"^ab"_s), text, true},
        {"regex anchored at the start misses", Value::string(u"cab"_s), Op::matchesRegex,
         Value::string(u"^ab"_s), text, false},
        {"uncompilable regex", Value::string(u"("_s), Op::matchesRegex, Value::string(u"("_s), text, false},
        {"isRunning never compares", Value::boolean(true), Op::isRunning, std::nullopt,
         RuleValueSchema::boolean(), false},
    };
    for (const ComparisonCase& c : cases) {
        const RuleValueComparison result =
            RuleVariableConditionHandler::compare(c.value, c.comparisonOperator, c.operand, c.schema);
        EXPECT_EQ(result.passed, c.passes) << c.what;
        EXPECT_FALSE(result.regexMatchLimitReached) << c.what;
    }
}

TEST_F(RuleValueComparisonTest, DatesCompareByDayOrBySecondDependingOnThePicker) {
    const QDateTime morning(QDate(2026, 3, 2), QTime(9, 0, 0));
    const Value value = Value::date(morning.addMSecs(500));
    const Value operand = Value::date(morning);
    const Value evening = Value::date(QDateTime(QDate(2026, 3, 2), QTime(21, 0, 0)));
    const RuleValueSchema dateTime = RuleValueSchema::dateTime();
    const RuleValueSchema date = RuleValueSchema::date();
    ASSERT_EQ(dateTime.display, RuleValueDisplay::dateTimePicker);
    // Half a second after the operand's second: the same second, but later as an ordering.
    EXPECT_TRUE(RuleVariableConditionHandler::compare(value, Op::equals, operand, dateTime).passed);
    EXPECT_TRUE(RuleVariableConditionHandler::compare(value, Op::greaterThan, operand, dateTime).passed);
    EXPECT_FALSE(RuleVariableConditionHandler::compare(value, Op::lessThanOrEqual, operand, dateTime).passed);
    // On a plain date only the day counts.
    EXPECT_TRUE(RuleVariableConditionHandler::compare(evening, Op::equals, operand, date).passed);
    EXPECT_FALSE(RuleVariableConditionHandler::compare(evening, Op::equals, operand, dateTime).passed);
    EXPECT_FALSE(RuleVariableConditionHandler::compare(evening, Op::greaterThan, operand, date).passed);
    // Dates under a schema that does not describe dates cannot be compared at all.
    EXPECT_FALSE(
        RuleVariableConditionHandler::compare(evening, Op::notEquals, operand, RuleValueSchema::text())
            .passed);
}

TEST_F(RuleValueComparisonTest, CatastrophicBacktrackingStopsAtTheMatchLimit) {
    const Value value = Value::string(QString(40, u'a') + u'b');
    const RuleValueComparison result = RuleVariableConditionHandler::compare(
        value, Op::matchesRegex, Value::string(u"(a+)+$"_s), RuleValueSchema::text());
    EXPECT_FALSE(result.passed);
    EXPECT_TRUE(result.regexMatchLimitReached);

    // An ordinary miss of the same pattern is no limit.
    EXPECT_EQ(matchRegularExpression(u"b"_s, u"(a+)+$"_s), RuleRegularExpressionMatch::notMatched);
    EXPECT_EQ(matchRegularExpression(u"x("_s, u"("_s), RuleRegularExpressionMatch::invalidPattern);
    // Character classes are Unicode-aware.
    EXPECT_EQ(matchRegularExpression(u"\u00e9t\u00e9"_s, u"^\\w+$"_s), RuleRegularExpressionMatch::matched);
}

} // namespace
} // namespace mivo
