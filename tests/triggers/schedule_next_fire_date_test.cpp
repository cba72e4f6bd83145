#include "model/catalog/trigger_keys.h"
#include "triggers/schedule_calendar.h"
#include "triggers/schedule_configuration.h"
#include "triggers/schedule_next_fire_date.h"
#include "triggers/schedule_test_support.h"

#include <gtest/gtest.h>

namespace mivo::test {
namespace {

const QString kDateTimeKey = TriggerKeys::scheduleDateTime;
const QString kIntervalKey = TriggerKeys::scheduleInterval;

QString timeText(const std::optional<TimeOfDay>& time) {
    return time ? QStringLiteral("%1:%2:%3")
                      .arg(time->hour, 2, 10, QChar(u'0'))
                      .arg(time->minute, 2, 10, QChar(u'0'))
                      .arg(time->second, 2, 10, QChar(u'0'))
                : QStringLiteral("none");
}

TEST(ScheduleConfigurationTest, TimeOfDayReadsHoursMinutesAndOptionalSeconds) {
    struct Case {
        const char* text;
        const char* withoutEndOfDay;
        const char* withEndOfDay;
    };
    const Case cases[] = {
        {"9:05", "09:05:00", "09:05:00"},
        {"09:05:30", "09:05:30", "09:05:30"},
        {"12:ab:30", "12:30:00", "12:30:00"},
        {"1:2:3:4", "01:02:00", "01:02:00"},
        {"7", "none", "none"},
        {"23:60", "none", "none"},
        {"24:00", "none", "24:00:00"},
        {"24:00:00", "none", "24:00:00"},
        {"24:00:01", "none", "none"},
        {"24:30", "none", "none"},
        {"-1:00", "none", "none"},
        {"", "none", "none"},
    };
    for (const Case& c : cases) {
        const RuleComponentValue value = text(c.text);
        EXPECT_EQ(timeText(TimeOfDay::parse(&value, false)).toStdString(), c.withoutEndOfDay) << c.text;
        EXPECT_EQ(timeText(TimeOfDay::parse(&value, true)).toStdString(), c.withEndOfDay) << c.text;
    }
    const RuleComponentValue number = RuleComponentValue::number(9);
    EXPECT_FALSE(TimeOfDay::parse(&number, true));
    EXPECT_FALSE(TimeOfDay::parse(nullptr, true));
}

TEST(ScheduleConfigurationTest, ListsKeepWhatReads) {
    const RuleComponentValue numbers = text("1, 3,3 ,x,,5");
    EXPECT_EQ(parseScheduleIntegerSet(&numbers), (std::set<qint64>{1, 3, 5}));
    const RuleComponentValue notText = RuleComponentValue::integer(3);
    EXPECT_TRUE(parseScheduleIntegerSet(&notText).empty());

    struct Case {
        const char* text;
        std::set<MonthDay> dates;
    };
    const Case cases[] = {
        {"2-29,12-25", {{2, 29}, {12, 25}}},
        {"2-30", {{2, 30}}},
        {"13-1,0-5,2", {}},
        // The second item starts with a space, which makes its month unreadable.
        {"1-15, 2-20", {{1, 15}}},
    };
    for (const Case& c : cases) {
        const RuleComponentValue value = text(c.text);
        EXPECT_EQ(MonthDay::parseSet(&value), c.dates) << c.text;
    }
}

TEST(ScheduleConfigurationTest, IntervalReadsCountAndUnit) {
    struct Case {
        std::optional<RuleComponentValue> value;
        std::optional<const char*> unit;
        std::optional<double> interval;
        const char* readUnit;
    };
    const Case cases[] = {
        {RuleComponentValue::integer(5), "hours", 18000, "hours"},
        {RuleComponentValue::integer(5), std::nullopt, 300, "minutes"},
        {RuleComponentValue::integer(5), "days", std::nullopt, ""},
        {RuleComponentValue::integer(5), "Minutes", std::nullopt, ""},
        {RuleComponentValue::number(2.0), "seconds", 2, "seconds"},
        {RuleComponentValue::number(2.5), "seconds", std::nullopt, ""},
        {RuleComponentValue::integer(0), "seconds", std::nullopt, ""},
        {RuleComponentValue::integer(-3), "seconds", std::nullopt, ""},
        {RuleComponentValue::integer(std::numeric_limits<qint64>::max()), "hours", std::nullopt, ""},
        {std::nullopt, "seconds", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        RuleComponentValue::Dictionary parameters;
        if (c.value) {
            parameters.emplace(QStringLiteral("everyValue"), *c.value);
        }
        if (c.unit) {
            parameters.emplace(QStringLiteral("everyUnit"), text(*c.unit));
        }
        const auto configuration = IntervalConfiguration::parse(scheduleKey(kIntervalKey, parameters));
        ASSERT_EQ(configuration.has_value(), c.interval.has_value()) << c.unit.value_or("-");
        if (configuration) {
            EXPECT_EQ(configuration->interval, *c.interval);
            EXPECT_EQ(configuration->intervalUnit, QString::fromUtf8(c.readUnit));
        }
    }
    const auto window = IntervalConfiguration::parse(
        scheduleKey(kIntervalKey, {{QStringLiteral("everyValue"), RuleComponentValue::integer(1)},
                                   {QStringLiteral("startTime"), text("24:00")},
                                   {QStringLiteral("endTime"), text("24:00")}}));
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->startTime);
    EXPECT_EQ(timeText(window->endTime), u"24:00:00");
}

TEST(ScheduleConfigurationTest, DateTimeKeepsTheModeAndFallsBackToTheOnceTime) {
    const ScheduleCalendar calendar(QTimeZone("Europe/Berlin"));
    EXPECT_FALSE(DateTimeConfiguration::parse(scheduleKey(kDateTimeKey, {}), calendar));

    const auto weekly = DateTimeConfiguration::parse(
        scheduleKey(kDateTimeKey, {{QStringLiteral("scheduleFrequency"), text("weekly")}}), calendar);
    ASSERT_TRUE(weekly);
    EXPECT_EQ(timeText(weekly->weeklyTime), u"00:00:00");

    const auto daily = DateTimeConfiguration::parse(
        scheduleKey(kDateTimeKey, {{QStringLiteral("scheduleFrequency"), text("daily")},
                                   {QStringLiteral("onceDate"), RuleComponentValue::date(localTime(
                                                                    "Europe/Berlin", "2026-05-04 07:45:10"))},
                                   {QStringLiteral("dailyTime"), text("25:00")}}),
        calendar);
    ASSERT_TRUE(daily);
    EXPECT_EQ(timeText(daily->dailyTime), u"07:45:10");

    // Frequency names keep their case, so "Daily" is a mode that never fires.
    const auto capitalised = DateTimeConfiguration::parse(
        scheduleKey(kDateTimeKey, {{QStringLiteral("scheduleFrequency"), text("Daily")}}), calendar);
    ASSERT_TRUE(capitalised);
    EXPECT_EQ(capitalised->mode, u"Daily");
    const QDateTime now = localTime("Europe/Berlin", "2026-05-04 07:45:10");
    EXPECT_FALSE(nextDateTimeFireDate(*capitalised, now, now, calendar));
}

struct DateTimeCase {
    const char* name;
    const char* zone;
    RuleComponentValue::Dictionary parameters;
    const char* reference;
    const char* expected;
};

TEST(ScheduleNextFireDateTest, DateTimeSchedulesFindTheirNextMoment) {
    const auto p = [](const char* id) {
        return QString::fromUtf8(id);
    };
    const char* utc = "UTC";
    const DateTimeCase cases[] = {
        {"once passed",
         utc,
         {{p("onceDate"), RuleComponentValue::date(localTime(utc, "2026-04-10 09:00:00"))}},
         "2026-04-10 09:00:00",
         "none"},
        {"once ahead",
         utc,
         {{p("onceDate"), RuleComponentValue::date(localTime(utc, "2026-04-10 09:00:01"))}},
         "2026-04-10 09:00:00",
         "2026-04-10 09:00:01"},
        {"daily at the time",
         utc,
         {{p("scheduleFrequency"), text("daily")}, {p("dailyTime"), text("09:00")}},
         "2026-04-10 09:00:00",
         "2026-04-11 09:00:00"},
        {"daily a second before",
         utc,
         {{p("scheduleFrequency"), text("daily")}, {p("dailyTime"), text("09:00")}},
         "2026-04-10 08:59:59",
         "2026-04-10 09:00:00"},
        // 15 April 2026 is a Wednesday.
        {"weekly Monday and Friday",
         utc,
         {{p("scheduleFrequency"), text("weekly")},
          {p("weeklyWeekdays"), text("2,6")},
          {p("weeklyTime"), text("18:30")}},
         "2026-04-15 12:00:00",
         "2026-04-17 18:30:00"},
        // 14 April 2026 is a Tuesday; an empty set means the weekday of now.
        {"weekly without weekdays",
         utc,
         {{p("scheduleFrequency"), text("weekly")}, {p("weeklyTime"), text("08:00")}},
         "2026-04-14 12:00:00",
         "2026-04-21 08:00:00"},
        {"weekly outside the week",
         utc,
         {{p("scheduleFrequency"), text("weekly")}, {p("weeklyWeekdays"), text("0,8")}},
         "2026-04-14 12:00:00",
         "none"},
        {"monthly 31 from April",
         utc,
         {{p("scheduleFrequency"), text("monthly")},
          {p("monthlyDays"), text("31")},
          {p("monthlyTime"), text("09:00")}},
         "2026-04-10 12:00:00",
         "2026-05-01 00:00:00"},
        {"monthly 31 from 1 May",
         utc,
         {{p("scheduleFrequency"), text("monthly")},
          {p("monthlyDays"), text("31")},
          {p("monthlyTime"), text("09:00")}},
         "2026-05-01 00:00:00",
         "2026-05-31 09:00:00"},
        {"monthly out of range",
         utc,
         {{p("scheduleFrequency"), text("monthly")}, {p("monthlyDays"), text("0,32,40")}},
         "2026-05-01 00:00:00",
         "none"},
        {"yearly 29 February, common next year",
         utc,
         {{p("scheduleFrequency"), text("yearly")},
          {p("yearlyDates"), text("2-29")},
          {p("yearlyTime"), text("12:00")}},
         "2025-06-01 00:00:00",
         "2026-03-01 00:00:00"},
        {"yearly 29 February, leap next year",
         utc,
         {{p("scheduleFrequency"), text("yearly")},
          {p("yearlyDates"), text("2-29")},
          {p("yearlyTime"), text("12:00")}},
         "2027-06-01 00:00:00",
         "2028-02-29 12:00:00"},
        {"yearly earliest of two",
         utc,
         {{p("scheduleFrequency"), text("yearly")},
          {p("yearlyDates"), text("12-25,3-1")},
          {p("yearlyTime"), text("10:00")}},
         "2026-04-01 00:00:00",
         "2026-12-25 10:00:00"},
        // The clocks go forward at 02:00 on 29 March 2026 in Berlin: 02:30 does not exist.
        {"daily in the skipped hour",
         "Europe/Berlin",
         {{p("scheduleFrequency"), text("daily")}, {p("dailyTime"), text("02:30")}},
         "2026-03-28 12:00:00",
         "2026-03-29 03:00:00"},
        {"daily in the repeated hour",
         "Europe/Berlin",
         {{p("scheduleFrequency"), text("daily")}, {p("dailyTime"), text("02:30")}},
         "2026-10-24 12:00:00",
         "2026-10-25 02:30:00"},
    };
    for (const DateTimeCase& c : cases) {
        const ScheduleCalendar calendar{QTimeZone(QByteArray(c.zone))};
        const auto configuration =
            DateTimeConfiguration::parse(scheduleKey(kDateTimeKey, c.parameters), calendar);
        ASSERT_TRUE(configuration) << c.name;
        const QDateTime reference = localTime(c.zone, c.reference);
        EXPECT_EQ(wallText(c.zone, nextDateTimeFireDate(*configuration, reference, reference, calendar))
                      .toStdString(),
                  c.expected)
            << c.name;
    }
}

TEST(ScheduleNextFireDateTest, RepeatedHourFiresOnlyAtItsFirstOccurrence) {
    const char* berlin = "Europe/Berlin";
    const ScheduleCalendar calendar{QTimeZone(QByteArray(berlin))};
    const auto configuration = DateTimeConfiguration::parse(
        scheduleKey(kDateTimeKey, {{QStringLiteral("scheduleFrequency"), text("daily")},
                                   {QStringLiteral("dailyTime"), text("02:30")}}),
        calendar);
    ASSERT_TRUE(configuration);
    const QDateTime first = *nextDateTimeFireDate(*configuration, localTime(berlin, "2026-10-24 12:00:00"),
                                                  localTime(berlin, "2026-10-24 12:00:00"), calendar);
    EXPECT_EQ(first.toUTC().time(), QTime(0, 30)); // 02:30 summer time
    const QDateTime handled = first.addMSecs(100);
    const auto next = nextDateTimeFireDate(*configuration, handled, handled, calendar);
    EXPECT_EQ(wallText(berlin, next), u"2026-10-26 02:30:00");
}

struct IntervalCase {
    const char* name;
    RuleComponentValue::Dictionary parameters;
    std::optional<const char*> previous;
    const char* now;
    const char* expected;
};

TEST(ScheduleNextFireDateTest, IntervalGridKeepsItsPhaseInsideTheWindow) {
    const char* zone = "Europe/Berlin";
    const auto p = [](const char* id) {
        return QString::fromUtf8(id);
    };
    const auto every = [&](qint64 count, const char* unit) {
        return RuleComponentValue::Dictionary{{p("everyValue"), RuleComponentValue::integer(count)},
                                              {p("everyUnit"), text(unit)}};
    };
    const auto with = [](RuleComponentValue::Dictionary parameters, const char* id,
                         RuleComponentValue value) {
        parameters.insert_or_assign(QString::fromUtf8(id), std::move(value));
        return parameters;
    };
    const auto window = [&](qint64 count, const char* unit, const char* start, const char* end) {
        return with(with(every(count, unit), "startTime", text(start)), "endTime", text(end));
    };
    const auto endDate = [&](const char* wall) {
        return with(every(5, "minutes"), "endDate", RuleComponentValue::date(localTime(zone, wall)));
    };
    const IntervalCase cases[] = {
        {"new subscription fires now", every(5, "minutes"), std::nullopt, "2026-05-04 10:02:17",
         "2026-05-04 10:02:17"},
        {"after a fire", every(5, "minutes"), "2026-05-04 10:02:17", "2026-05-04 10:02:17",
         "2026-05-04 10:07:17"},
        {"missed moments are skipped", every(5, "minutes"), "2026-05-04 10:12:17", "2026-05-04 10:31:02",
         "2026-05-04 10:32:17"},
        {"before the window", window(1, "hours", "09:00", "17:00"), std::nullopt, "2026-05-04 07:10:00",
         "2026-05-04 09:10:00"},
        {"inside a window over midnight", window(1, "hours", "22:00", "02:00"), std::nullopt,
         "2026-05-04 23:30:00", "2026-05-04 23:30:00"},
        {"outside a window over midnight", window(1, "hours", "22:00", "02:00"), std::nullopt,
         "2026-05-04 03:15:00", "2026-05-04 22:15:00"},
        {"start date ahead",
         with(every(5, "minutes"), "startDate",
              RuleComponentValue::date(localTime(zone, "2026-05-05 08:00:00"))),
         std::nullopt, "2026-05-04 13:47:11", "2026-05-05 08:00:00"},
        {"end date a second after", endDate("2026-05-04 10:07:18"), "2026-05-04 10:02:17",
         "2026-05-04 10:02:17", "2026-05-04 10:07:17"},
        {"end date a second before", endDate("2026-05-04 10:07:16"), "2026-05-04 10:02:17",
         "2026-05-04 10:02:17", "none"},
        // The window opens again more than 10000 five-second steps later: the search jumps there.
        {"short interval overnight", window(5, "seconds", "09:00", "17:00"), "2026-05-04 16:59:57",
         "2026-05-04 16:59:57", "2026-05-05 09:00:02"},
        {"ten seconds overnight", window(10, "seconds", "09:00", "17:00"), "2026-05-04 17:00:00",
         "2026-05-04 17:00:00", "2026-05-05 09:00:00"},
        {"noon grid meets a one-second window", window(24, "hours", "12:00", "12:00"), "2026-05-04 12:00:00",
         "2026-05-04 12:00:00", "2026-05-05 12:00:00"},
        // A day-long grid moves an hour against the wall clock when the clocks go back.
        {"a grid an hour off meets it after the change", window(24, "hours", "12:00", "12:00"),
         "2026-05-04 13:00:00", "2026-05-04 13:00:00", "2026-10-25 12:00:00"},
        {"a grid a second off never meets it", window(24, "hours", "12:00", "12:00"), "2026-05-04 12:00:01",
         "2026-05-04 12:00:01", "none"},
        {"end of day leaves the evening open", window(1, "hours", "20:00", "24:00"), "2026-05-04 23:10:00",
         "2026-05-04 23:10:00", "2026-05-05 20:10:00"},
    };
    const ScheduleCalendar calendar{QTimeZone(QByteArray(zone))};
    for (const IntervalCase& c : cases) {
        const auto configuration = IntervalConfiguration::parse(scheduleKey(kIntervalKey, c.parameters));
        ASSERT_TRUE(configuration) << c.name;
        const std::optional<QDateTime> previous =
            c.previous ? std::optional(localTime(zone, *c.previous)) : std::nullopt;
        EXPECT_EQ(
            wallText(zone, nextIntervalFireDate(*configuration, previous, localTime(zone, c.now), calendar))
                .toStdString(),
            c.expected)
            << c.name;
    }
}

} // namespace
} // namespace mivo::test
