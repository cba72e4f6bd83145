#include "model/catalog/definition_conventions.h"
#include "model/definitions/parameter_default_values.h"
#include "model/scoped_time_zone.h"
#include "model/test_values.h"

#include <gtest/gtest.h>

using namespace mivo;
using namespace Qt::StringLiterals;

namespace {

using Factory = RuleParameterDefaultValueFactory;

QDateTime local(int year, int month, int day, int hour, int minute, int second, int millisecond = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, millisecond), Qt::LocalTime);
}

RuleComponentValue date(const QDateTime& instant) { return RuleComponentValue::date(instant.toUTC()); }

} // namespace

TEST(ParameterDefaultValuesTest, FactoriesReadTheLocalCalendarAtNow) {
    const test::ScopedTimeZone zone("Asia/Tokyo");
    const struct {
        const char* label;
        Factory factory;
        QDateTime now;
        RuleComponentValue expected;
    } cases[] = {
        {"time wraps past midnight", Factory::timeOffset(3600), local(2024, 5, 1, 23, 30, 15),
         RuleComponentValue::string(u"00:30:15"_s)},
        {"two-digit fields", Factory::timeOffset(0), local(2024, 5, 1, 7, 5, 9, 900),
         RuleComponentValue::string(u"07:05:09"_s)},
        {"month and day without zeros", Factory::currentMonthDayList(), local(2024, 12, 25, 8, 0, 0),
         RuleComponentValue::string(u"12-25"_s)},
        {"3 July", Factory::currentMonthDayList(), local(2024, 7, 3, 0, 0, 0),
         RuleComponentValue::string(u"7-3"_s)},
        {"Sunday is 1", Factory::currentWeekdayList(), local(2024, 3, 3, 12, 0, 0),
         RuleComponentValue::string(u"1"_s)},
        {"Saturday is 7", Factory::currentWeekdayList(), local(2024, 3, 9, 23, 59, 59),
         RuleComponentValue::string(u"7"_s)},
        {"day of the month", Factory::currentDayList(), local(2024, 3, 31, 0, 0, 1),
         RuleComponentValue::string(u"31"_s)},
        {"date in whole seconds", Factory::dateOffset(300), local(2024, 3, 7, 23, 58, 30, 999),
         date(local(2024, 3, 8, 0, 3, 30))},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(makeDefaultValue(c.factory, c.now.toUTC()), c.expected) << c.label;
    }
}

TEST(ParameterDefaultValuesTest, StoredDatesAndTimesTakeTheirEditorsPrecision) {
    const test::ScopedTimeZone zone("Europe/Berlin");
    const QDateTime afternoon = local(2024, 3, 7, 15, 42, 10, 500);
    EXPECT_EQ(normalizedValue(RuleValueSchema::date(), date(afternoon)), date(local(2024, 3, 7, 0, 0, 0)));
    EXPECT_EQ(normalizedValue(RuleValueSchema::dateTime(), date(afternoon)),
              date(local(2024, 3, 7, 15, 42, 10)));
    EXPECT_EQ(normalizedValue(RuleValueSchema::time(), RuleComponentValue::time(afternoon.toUTC())),
              RuleComponentValue::time(local(2024, 3, 7, 15, 42, 10).toUTC()));
    // Values of another type, or under a schema of another type, stay as they are.
    EXPECT_EQ(normalizedValue(RuleValueSchema::text(), date(afternoon)), date(afternoon));
    EXPECT_EQ(normalizedValue(RuleValueSchema::date(), RuleComponentValue::time(afternoon.toUTC())),
              RuleComponentValue::time(afternoon.toUTC()));
    EXPECT_EQ(normalizedValue(RuleValueSchema::date(), test::value(R"("2024-03-07")")),
              test::value(R"("2024-03-07")"));
}

TEST(ParameterDefaultValuesTest, ADayThatBeginsAfterMidnightStartsWhenItBegins) {
    // São Paulo moved its clocks from 00:00 to 01:00 on 4 November 2018.
    const test::ScopedTimeZone zone("America/Sao_Paulo");
    const QDateTime noon = local(2018, 11, 4, 12, 0, 0);
    EXPECT_EQ(normalizedValue(RuleValueSchema::date(), date(noon)), date(local(2018, 11, 4, 1, 0, 0)));
}

TEST(ParameterDefaultValuesTest, DefaultsFillOnlyWhatIsMissing) {
    const test::ScopedTimeZone zone("UTC");
    RuleComponentDefinition definition;
    definition.key = RuleComponentKey(u"trigger.test.defaults"_s);
    RuleParameterDefinition fixed = definedParameter(u"fixed"_s, u"Fixed"_s, RuleValueSchema::text(), false);
    fixed.defaultValue = RuleComponentValue::string(u"default"_s);
    RuleParameterDefinition factory =
        definedParameter(u"factory"_s, u"Factory"_s, RuleValueSchema::scheduleTime(), false);
    factory.defaultValueFactory = Factory::timeOffset(60);
    RuleParameterDefinition both = definedParameter(u"both"_s, u"Both"_s, RuleValueSchema::text(), false);
    both.defaultValue = RuleComponentValue::string(u"fixed wins"_s);
    both.defaultValueFactory = Factory::currentDayList();
    const RuleParameterDefinition day = definedParameter(u"day"_s, u"Day"_s, RuleValueSchema::date(), false);
    definition.parameters = {fixed, factory, both, day};

    const QDateTime now = local(2024, 3, 7, 10, 0, 0);
    const RuleComponentValue::Dictionary stored{
        {u"fixed"_s, RuleComponentValue::null()},
        {u"day"_s, date(local(2024, 3, 7, 15, 42, 10))},
        {u"undeclared"_s, RuleComponentValue::integer(1)},
    };
    EXPECT_EQ(applyingDefaultValues(definition, stored, true, now),
              (RuleComponentValue::Dictionary{
                  {u"fixed"_s, RuleComponentValue::null()},
                  {u"factory"_s, RuleComponentValue::string(u"10:01:00"_s)},
                  {u"both"_s, RuleComponentValue::string(u"fixed wins"_s)},
                  {u"day"_s, date(local(2024, 3, 7, 0, 0, 0))},
                  {u"undeclared"_s, RuleComponentValue::integer(1)},
              }));
    EXPECT_EQ(applyingDefaultValues(definition, {}, false, now),
              (RuleComponentValue::Dictionary{{u"fixed"_s, RuleComponentValue::string(u"default"_s)},
                                              {u"both"_s, RuleComponentValue::string(u"fixed wins"_s)}}));
    // Reading a file adds fixed defaults and leaves the stored date as it is.
    EXPECT_EQ(completingStoredValues(definition, stored),
              (RuleComponentValue::Dictionary{
                  {u"fixed"_s, RuleComponentValue::null()},
                  {u"both"_s, RuleComponentValue::string(u"fixed wins"_s)},
                  {u"day"_s, date(local(2024, 3, 7, 15, 42, 10))},
                  {u"undeclared"_s, RuleComponentValue::integer(1)},
              }));
}
