#include "model/pinned_locale.h"
#include "model/qt_printers.h"
#include "model/schema/schedule_value_texts.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace mivo;

namespace {

class ScheduleValueTextsTest : public PinnedLocaleTest {};

QList<RuleMonthDay> pairs(std::initializer_list<std::pair<qint64, qint64>> list) {
    QList<RuleMonthDay> result;
    for (const auto& [month, day] : list) {
        result.append({month, day});
    }
    return result;
}

} // namespace

TEST(IntegerSetTextTest, ReadsTolerantlyAndWritesAscending) {
    const std::set<qint64> numbers = parseIntegerSet(" 1,3,,x, +5 ,-2");
    EXPECT_EQ(numbers, (std::set<qint64>{-2, 1, 3, 5}));
    EXPECT_EQ(integerSetText(numbers), "-2,1,3,5");
    EXPECT_EQ(integerSetText({5, 3, 1}), "1,3,5");
    EXPECT_EQ(parseIntegerSet("1,1,99999999999999999999,+,- 3,3.5"), std::set<qint64>{1});
    EXPECT_EQ(integerSetText({}), "");
}

TEST_F(ScheduleValueTextsTest, WeekdaysAndMonthsShowAsNames) {
    EXPECT_EQ(shortWeekdayNames(), (QStringList{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}));
    EXPECT_EQ(weekdaySymbols(), (QStringList{"S", "M", "T", "W", "T", "F", "S"}));
    EXPECT_EQ(weekdayListText("9,0", "every day"), "every day");
    EXPECT_EQ(weekdayListText("7,1", "every day"), "Sun, Sat");
    EXPECT_EQ(monthListText("12,1", "every month"), "Jan, Dec");
    EXPECT_EQ(monthListText("13", "every month"), "every month");
    EXPECT_EQ(monthDayListText(""), "days");
    EXPECT_EQ(monthDayListText("31,2"), "2, 31");

    const QDateTime march(QDate(2024, 3, 31), QTime(23, 30), QTimeZone("Europe/Berlin"));
    EXPECT_EQ(monthTitle(march), "Mar");
    EXPECT_EQ(RuleMonthDay::title({3, 15}), "Mar 15");

    // Month names in lists stay English; titles follow the locale, and the zone decides the month.
    pin("zh_CN", "Asia/Tokyo");
    EXPECT_EQ(monthListText("12,1", ""), "Jan, Dec");
    EXPECT_EQ(monthTitle(march), QString::fromUtf8("4月"));
    EXPECT_EQ(RuleMonthDay::title({3, 15}), QString::fromUtf8("3月 15"));
    EXPECT_EQ(weekdayListText("1", ""), QString::fromUtf8("周日"));
}

TEST_F(ScheduleValueTextsTest, YearlyDatesReadSortedAndShowAsTitles) {
    EXPECT_EQ(RuleMonthDay::parseList("12-25,3-15,x-1, 4-1"), pairs({{3, 15}, {12, 25}}));
    EXPECT_EQ(RuleMonthDay::parseList("13-40,-5-3,5--3,7-,3-15,3-15"),
              pairs({{3, 15}, {3, 15}, {5, -3}, {5, 3}, {13, 40}}));
    EXPECT_EQ(RuleMonthDay::title({13, 40}), "13/40");
    EXPECT_EQ(RuleMonthDay::listText(""), "dates");
    EXPECT_EQ(RuleMonthDay::listText("12-25,3-15"), "Mar 15, Dec 25");
    EXPECT_EQ(RuleMonthDay::listValue({{12, 25}, {3, 15}, {3, 1}}), "3-1,3-15,12-25");
}

TEST(TimeOfDayTest, PartsAreReadTolerantlyAndClamped) {
    const struct {
        const char* text;
        int maximumHour;
        RuleTimeOfDay expected;
    } cases[] = {
        {"24:00", 24, {24, 0, 0}}, {"24:00", 23, {23, 0, 0}},  {"24:00:30", 24, {24, 0, 0}},
        {"24:01", 24, {23, 1, 0}}, {"00:00", 23, {0, 0, 0}},   {"25:70:99", 23, {23, 59, 59}},
        {"7", 23, {7, 0, 0}},      {"-3:15", 23, {0, 15, 0}},  {"09:05:07", 23, {9, 5, 7}},
        {" 9:5", 23, {0, 5, 0}},   {"1:2:3:4", 23, {1, 2, 0}}, {"", 24, {0, 0, 0}},
        {"+8::", 23, {8, 0, 0}},
    };
    for (const auto& c : cases) {
        const RuleTimeOfDay time = parseTimeOfDay(c.text, c.maximumHour);
        EXPECT_EQ(time, c.expected) << c.text << " -> " << time.hour << ":" << time.minute << ":"
                                    << time.second;
    }
}

TEST(WholeSecondDateTest, DropsTheFractionAndKeepsTheInstant) {
    const QTimeZone berlin("Europe/Berlin");
    EXPECT_EQ(wholeSecondDate(QDateTime(QDate(2024, 5, 1), QTime(14, 35, 20, 500), berlin)),
              QDateTime(QDate(2024, 5, 1), QTime(14, 35, 20), berlin));
    // The second 02:30 of the night the clocks go back stays the second one.
    const QDateTime repeated = QDateTime(QDate(2024, 10, 27), QTime(1, 30, 10, 999), Qt::UTC);
    EXPECT_EQ(wholeSecondDate(repeated.toTimeZone(berlin)).toUTC(), repeated.addMSecs(-999));
    const QDateTime beforeEpoch = QDateTime::fromMSecsSinceEpoch(-1500, Qt::UTC);
    EXPECT_EQ(wholeSecondDate(beforeEpoch).toMSecsSinceEpoch(), -2000);
}
