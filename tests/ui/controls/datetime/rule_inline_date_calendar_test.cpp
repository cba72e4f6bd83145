#include "ui/controls/datetime/rule_inline_date_calendar.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace RuleInlineDateCalendar;

class RuleInlineDateCalendarTest : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

TEST_F(RuleInlineDateCalendarTest, GridHasFortyTwoDaysFromTheLocalesFirstWeekday) {
    const QDate today(2026, 3, 18);
    // March 2026 starts on a Sunday: the top-left cell in a Sunday-first locale.
    const auto sundayFirst =
        cells(QDate(2026, 3, 20), QLocale(QStringLiteral("en_US")), QDate(2026, 3, 25), today);
    ASSERT_EQ(sundayFirst.size(), 42u);
    EXPECT_EQ(sundayFirst.front().date, QDate(2026, 3, 1));
    EXPECT_EQ(sundayFirst.back().date, QDate(2026, 4, 11));
    EXPECT_FALSE(sundayFirst.back().isInVisibleMonth);
    EXPECT_EQ(sundayFirst[16], (RuleInlineDateCell{QDate(2026, 3, 17), true, false, false, true}));
    EXPECT_EQ(sundayFirst[17], (RuleInlineDateCell{QDate(2026, 3, 18), true, false, true, false}));
    EXPECT_EQ(sundayFirst[24], (RuleInlineDateCell{QDate(2026, 3, 25), true, true, false, false}));

    QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
    const QLocale mondayFirst(QStringLiteral("en_GB"));
    const auto grid = cells(QDate(2026, 3, 1), mondayFirst, std::nullopt, today);
    ASSERT_EQ(grid.size(), 42u);
    EXPECT_EQ(grid.front().date, QDate(2026, 2, 23));
    for (std::size_t i = 0; i < grid.size(); i += 7) {
        EXPECT_EQ(grid[i].date.dayOfWeek(), Qt::Monday);
    }
    EXPECT_EQ(weekdayHeadings(mondayFirst).front(), QStringLiteral("Mon"));
    EXPECT_EQ(weekdayHeadings(QLocale(QStringLiteral("en_US"))).front(), QStringLiteral("Sun"));
}

TEST_F(RuleInlineDateCalendarTest, NavigatesByWholeMonthsAndTitlesWithTheYear) {
    EXPECT_EQ(addingMonths(QDate(2026, 1, 31), -1), QDate(2025, 12, 1));
    EXPECT_EQ(addingMonths(QDate(2026, 12, 5), 1), QDate(2027, 1, 1));
    EXPECT_EQ(monthTitle(QDate(2025, 12, 1), QLocale(QStringLiteral("en_US"))), QStringLiteral("Dec 2025"));
}

TEST_F(RuleInlineDateCalendarTest, PickingNeverStoresThePast) {
    const QTimeZone zone(QByteArrayLiteral("Europe/Berlin"));
    const QDateTime now(QDate(2026, 3, 18), QTime(14, 30, 0), zone);
    // Today with an earlier time: now plus a minute.
    EXPECT_EQ(pickedMoment(QDate(2026, 3, 18), 9, 0, 0, now, zone), now.addSecs(60));
    // Today later on, and another day, keep the time.
    EXPECT_EQ(pickedMoment(QDate(2026, 3, 18), 16, 5, 0, now, zone),
              QDateTime(QDate(2026, 3, 18), QTime(16, 5), zone));
    EXPECT_EQ(pickedMoment(QDate(2026, 4, 2), 9, 0, 0, now, zone),
              QDateTime(QDate(2026, 4, 2), QTime(9, 0), zone));
    // A day before today cannot be picked.
    EXPECT_EQ(pickedMoment(QDate(2026, 3, 17), 23, 0, 0, now, zone), std::nullopt);
}

} // namespace
} // namespace mivo
