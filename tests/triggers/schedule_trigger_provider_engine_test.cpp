#include "model/catalog/rule_component_catalog.h"
#include "platform/sim/simulated_clock.h"
#include "triggers/schedule_date_time_trigger_provider.h"
#include "triggers/schedule_interval_trigger_provider.h"
#include "triggers/schedule_test_support.h"
#include "triggers/trigger_test_support.h"

#include <gtest/gtest.h>

namespace mivo::test {
namespace {

const char* kBerlin = "Europe/Berlin";

RuleComponentValue payloadValue(const RuleTriggerEvent& event, const char* name) {
    const QString key = event.componentKey.rawValue() + u'.' + QString::fromUtf8(name);
    const auto found = event.payload.values.find(key);
    return found == event.payload.values.end() ? RuleComponentValue::null() : found->second;
}

qint64 integerOf(const RuleTriggerEvent& event, const char* name) {
    return payloadValue(event, name).integerValue().value_or(-1);
}

std::string wallOf(const QDateTime& moment) {
    return moment.toTimeZone(QTimeZone(kBerlin))
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
        .toStdString();
}

RuleTriggerSubscriptionKey daily(const char* time) {
    return scheduleKey(
        ScheduleDateTimeTriggerProvider::key().rawValue(),
        {{QStringLiteral("scheduleFrequency"), text("daily")}, {QStringLiteral("dailyTime"), text(time)}});
}

RuleTriggerSubscriptionKey once(const QDateTime& date) {
    return scheduleKey(ScheduleDateTimeTriggerProvider::key().rawValue(),
                       {{QStringLiteral("onceDate"), RuleComponentValue::date(date)}});
}

RuleTriggerSubscriptionKey every(qint64 count, std::optional<const char*> unit = "seconds") {
    RuleComponentValue::Dictionary parameters{
        {QStringLiteral("everyValue"), RuleComponentValue::integer(count)}};
    if (unit) {
        parameters.emplace(QStringLiteral("everyUnit"), text(*unit));
    }
    return scheduleKey(ScheduleIntervalTriggerProvider::key().rawValue(), parameters);
}

class ScheduleProviderTest : public ::testing::Test {
protected:
    explicit ScheduleProviderTest(const char* start = "2026-05-04 08:00:00")
        : clock(localTime(kBerlin, start)) {
        clock.setTimeZone(QTimeZone(kBerlin));
    }

    void update(ScheduleTriggerProvider& provider, const RuleTriggerSubscriptionKeySet& keys) {
        runTask(provider.update(keys));
    }

    SimulatedClock clock;
    ScheduleDateTimeTriggerProvider dateTime{clock};
    ScheduleIntervalTriggerProvider interval{clock};
};

TEST_F(ScheduleProviderTest, WeeklyFireCarriesTheCalendarFieldsOfItsMoment) {
    // Sunday 1 March 2026.
    clock.setWallTime(localTime(kBerlin, "2026-02-28 12:00:00"));
    const auto key = scheduleKey(ScheduleDateTimeTriggerProvider::key().rawValue(),
                                 {{QStringLiteral("scheduleFrequency"), text("weekly")},
                                  {QStringLiteral("weeklyWeekdays"), text("1")},
                                  {QStringLiteral("weeklyTime"), text("08:00")}});
    update(dateTime, {key});
    clock.advance(std::chrono::hours(20));
    const auto events = takeEvents(*dateTime.eventStream());
    ASSERT_EQ(events.size(), 1u);
    const RuleTriggerEvent& event = events[0];
    EXPECT_EQ(event.subscriptionKey, key);
    EXPECT_EQ(wallOf(event.timestamp), "2026-03-01 08:00:00.000");
    EXPECT_EQ(integerOf(event, "weekday"), 7);
    EXPECT_EQ(integerOf(event, "day"), 1);
    EXPECT_EQ(integerOf(event, "month"), 3);
    EXPECT_EQ(integerOf(event, "year"), 2026);
    EXPECT_EQ(integerOf(event, "hour"), 8);
    EXPECT_EQ(integerOf(event, "minute"), 0);
    EXPECT_EQ(*payloadValue(event, "scheduleFrequency").asString(), u"weekly");
    EXPECT_EQ(*payloadValue(event, "scheduledDateTime").asDate(), event.timestamp);
    EXPECT_EQ(wallOf(*dateTime.nextFireDate(key)), "2026-03-08 08:00:00.000");
}

TEST_F(ScheduleProviderTest, FireDatePassedAsleepFiresOnceOnWaking) {
    const auto key = daily("09:00");
    update(dateTime, {key});
    // An hour ahead: the timer sleeps its longest step and measures again.
    EXPECT_EQ(*clock.nextDeadline() - clock.continuousNow(), std::chrono::minutes(30));
    clock.suspend(std::chrono::hours(3));
    const auto events = takeEvents(*dateTime.eventStream());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(wallOf(events[0].timestamp), "2026-05-04 09:00:00.000");
    EXPECT_EQ(*payloadValue(events[0], "scheduledDateTime").asDate(), events[0].timestamp);
    EXPECT_EQ(wallOf(*dateTime.nextFireDate(key)), "2026-05-05 09:00:00.000");
}

TEST_F(ScheduleProviderTest, ClockChangesMoveSchedulesWithoutFiring) {
    const auto key = daily("09:00");
    update(dateTime, {key});
    clock.advance(std::chrono::minutes(59));
    clock.setWallTime(localTime(kBerlin, "2026-05-04 09:30:00"));
    clock.advance(std::chrono::hours(1));
    EXPECT_TRUE(takeEvents(*dateTime.eventStream()).empty());
    EXPECT_EQ(wallOf(*dateTime.nextFireDate(key)), "2026-05-05 09:00:00.000");

    // In New York, 09:00 is six hours later than in Berlin.
    clock.setTimeZone(QTimeZone("America/New_York"));
    EXPECT_EQ(dateTime.nextFireDate(key)->toTimeZone(QTimeZone("America/New_York")).time(), QTime(9, 0));
    clock.advance(std::chrono::hours(24));
    const auto events = takeEvents(*dateTime.eventStream());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].timestamp.toTimeZone(QTimeZone("America/New_York")).time(), QTime(9, 0));
}

TEST_F(ScheduleProviderTest, SchedulesDueTogetherFireInOneCall) {
    const QDateTime nine = localTime(kBerlin, "2026-05-04 09:00:00");
    const auto first = once(nine);
    const auto close = once(nine.addMSecs(200));
    const auto later = once(nine.addMSecs(300));
    const auto passed = once(localTime(kBerlin, "2026-05-04 07:00:00"));
    update(dateTime, {first, close, later, passed});
    EXPECT_EQ(dateTime.stateCount(), 3u);
    clock.advance(std::chrono::hours(1));
    auto events = takeEvents(*dateTime.eventStream());
    ASSERT_EQ(events.size(), 2u);
    std::sort(events.begin(), events.end(),
              [](const auto& a, const auto& b) { return a.timestamp < b.timestamp; });
    EXPECT_EQ(events[0].subscriptionKey, first);
    EXPECT_EQ(events[1].subscriptionKey, close);
    EXPECT_EQ(events[1].timestamp, nine.addMSecs(200));
    clock.advance(std::chrono::seconds(1));
    events = takeEvents(*dateTime.eventStream());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].subscriptionKey, later);
    // Once schedules end after their event; the same keys again find their dates passed.
    EXPECT_EQ(dateTime.stateCount(), 0u);
    EXPECT_FALSE(dateTime.isScheduled());
    update(dateTime, {first, close, later, passed});
    EXPECT_EQ(dateTime.stateCount(), 0u);
}

TEST_F(ScheduleProviderTest, UpdatesKeepStatesAndAnEmptySetStopsTheTimer) {
    const auto key = daily("09:00");
    update(dateTime, {key});
    const auto planned = dateTime.nextFireDate(key);
    clock.advance(std::chrono::minutes(30));
    update(dateTime, {key, daily("10:00")});
    EXPECT_EQ(dateTime.nextFireDate(key), planned);
    EXPECT_TRUE(takeEvents(*dateTime.eventStream()).empty());
    update(dateTime, {});
    EXPECT_EQ(dateTime.stateCount(), 0u);
    EXPECT_FALSE(dateTime.isScheduled());
    EXPECT_EQ(clock.pendingTimerCount(), 0u);
    clock.advance(std::chrono::hours(3));
    EXPECT_TRUE(takeEvents(*dateTime.eventStream()).empty());
}

TEST_F(ScheduleProviderTest, IntervalCountsItsEventsOnAGridFromItsFirstMoment) {
    clock.setWallTime(localTime(kBerlin, "2026-05-04 12:00:00.300"));
    const auto key = every(10);
    update(interval, {key});
    clock.runDue();
    clock.advance(std::chrono::seconds(20));
    auto events = takeEvents(*interval.eventStream());
    ASSERT_EQ(events.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(integerOf(events[i], "executionCount"), i + 1);
        EXPECT_EQ(integerOf(events[i], "intervalValue"), 10);
        EXPECT_EQ(*payloadValue(events[i], "intervalUnit").asString(), u"seconds");
    }
    EXPECT_EQ(wallOf(events[0].timestamp), "2026-05-04 12:00:00.300");
    EXPECT_EQ(wallOf(events[1].timestamp), "2026-05-04 12:00:10.300");
    EXPECT_EQ(wallOf(events[2].timestamp), "2026-05-04 12:00:20.300");

    // The same set changes nothing; a key that leaves and comes back starts afresh.
    update(interval, {key});
    clock.runDue();
    EXPECT_TRUE(takeEvents(*interval.eventStream()).empty());
    update(interval, {});
    clock.advance(std::chrono::seconds(3));
    update(interval, {key});
    clock.runDue();
    events = takeEvents(*interval.eventStream());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(integerOf(events[0], "executionCount"), 1);
    EXPECT_EQ(wallOf(events[0].timestamp), "2026-05-04 12:00:23.300");
}

TEST_F(ScheduleProviderTest, IntervalSleptThroughFiresOnceAndClockChangesKeepTheGrid) {
    clock.setWallTime(localTime(kBerlin, "2026-05-04 10:02:17"));
    const auto key = every(5, std::nullopt);
    update(interval, {key});
    clock.runDue();
    clock.advance(std::chrono::minutes(10));
    EXPECT_EQ(takeEvents(*interval.eventStream()).size(), 3u);
    clock.suspend(std::chrono::seconds(31 * 60 + 2 - 12 * 60 - 17));
    auto events = takeEvents(*interval.eventStream());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(wallOf(events[0].timestamp), "2026-05-04 10:17:17.000");
    EXPECT_EQ(integerOf(events[0], "executionCount"), 4);
    EXPECT_EQ(*payloadValue(events[0], "intervalUnit").asString(), u"minutes");
    EXPECT_EQ(wallOf(*interval.nextFireDate(key)), "2026-05-04 10:32:17.000");

    // Set back an hour: the planned moment stays, now an hour further away.
    clock.setWallTime(clock.now().addSecs(-3600));
    EXPECT_EQ(wallOf(*interval.nextFireDate(key)), "2026-05-04 10:32:17.000");
    // Set forward past it: the next grid moment, without an event.
    clock.setWallTime(localTime(kBerlin, "2026-05-04 11:00:00"));
    EXPECT_TRUE(takeEvents(*interval.eventStream()).empty());
    EXPECT_EQ(wallOf(*interval.nextFireDate(key)), "2026-05-04 11:02:17.000");
}

TEST_F(ScheduleProviderTest, IntervalWithAnEndDateEndsAfterItsLastMoment) {
    clock.setWallTime(localTime(kBerlin, "2026-05-04 16:00:00"));
    const auto key = scheduleKey(
        ScheduleIntervalTriggerProvider::key().rawValue(),
        {{QStringLiteral("everyValue"), RuleComponentValue::integer(1)},
         {QStringLiteral("everyUnit"), text("hours")},
         {QStringLiteral("endDate"), RuleComponentValue::date(localTime(kBerlin, "2026-05-04 18:00:00"))}});
    update(interval, {key});
    clock.runDue();
    clock.advance(std::chrono::hours(5));
    const auto events = takeEvents(*interval.eventStream());
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(wallOf(events[2].timestamp), "2026-05-04 18:00:00.000");
    EXPECT_EQ(interval.stateCount(), 0u);
}

TEST_F(ScheduleProviderTest, KeysTheCatalogMakesReadBack) {
    const RuleComponentCatalog catalog =
        RuleComponentCatalog::builtIn(clock, RuleCatalogContext{}, RulePlatformFeatures::all());
    const auto keyOfInstance = [&](const RuleComponentKey& component, RuleComponentValue::Dictionary values) {
        return RuleTriggerSubscriptionKey::make(
            RuleComponentInstance{QUuid::createUuid(), component,
                                  RuleComponentConfiguration{std::move(values)}},
            catalog);
    };
    const auto weekly =
        DateTimeConfiguration::parse(keyOfInstance(ScheduleDateTimeTriggerProvider::key(),
                                                   {{QStringLiteral("scheduleFrequency"), text("weekly")},
                                                    {QStringLiteral("weeklyWeekdays"), text("2,6")},
                                                    {QStringLiteral("weeklyTime"), text("18:30")}}),
                                     ScheduleCalendar(clock.timeZone()));
    ASSERT_TRUE(weekly);
    EXPECT_EQ(weekly->mode, u"weekly");
    EXPECT_EQ(weekly->weeklyWeekdays, (std::set<qint64>{2, 6}));
    EXPECT_EQ(weekly->weeklyTime, (TimeOfDay{18, 30, 0}));

    // The catalog's defaults: every 5 minutes, all day.
    const auto every =
        IntervalConfiguration::parse(keyOfInstance(ScheduleIntervalTriggerProvider::key(), {}));
    ASSERT_TRUE(every);
    EXPECT_EQ(every->interval, 300);
    EXPECT_EQ(every->intervalUnit, u"minutes");
    EXPECT_EQ(every->startTime, (TimeOfDay{0, 0, 0}));
    EXPECT_EQ(every->endTime, (TimeOfDay{24, 0, 0}));
}

} // namespace
} // namespace mivo::test
