#include "platform/bounded_wait.h"
#include "platform/sim/simulated_clock.h"
#include "support/task_helpers.h"

#include <gtest/gtest.h>
#include <vector>

using namespace std::chrono_literals;
using mivo::CancellationError;
using mivo::CancellationSource;
using mivo::SimulatedClock;
using mivo::test::TaskProbe;

TEST(SimulatedClock, SleepEndsExactlyAtItsDeadline) {
    SimulatedClock clock;
    TaskProbe<void> probe(clock.sleep(5s));
    clock.advance(5s - 1ns);
    EXPECT_FALSE(probe.done()) << "fired early";
    clock.advance(1ns);
    EXPECT_TRUE(probe.done()) << "fired late";
    EXPECT_FALSE(probe.failed());
    EXPECT_EQ(clock.pendingTimerCount(), 0u);
}

TEST(SimulatedClock, AdvanceFiresDueSleepsInDeadlineOrderAtTheirOwnTime) {
    SimulatedClock clock;
    std::vector<std::pair<int, std::chrono::nanoseconds>> order;
    auto sleeper = [&](int tag, std::chrono::seconds d) -> QCoro::Task<void> {
        co_await clock.sleep(d);
        order.emplace_back(tag, clock.continuousNow());
    };
    auto a = sleeper(3, 3s);
    auto b = sleeper(1, 1s);
    auto c = sleeper(2, 2s);
    clock.advance(10s);
    const std::vector<std::pair<int, std::chrono::nanoseconds>> expected{{1, 1s}, {2, 2s}, {3, 3s}};
    EXPECT_EQ(order, expected);
    EXPECT_EQ(clock.continuousNow(), 10s);
}

TEST(SimulatedClock, SleepStartedByAFiringTimerFiresWithinTheSameAdvance) {
    SimulatedClock clock;
    std::vector<std::chrono::nanoseconds> wakes;
    auto chain = [&]() -> QCoro::Task<void> {
        for (int i = 0; i < 3; ++i) {
            co_await clock.sleep(2s);
            wakes.push_back(clock.continuousNow());
        }
    };
    auto task = chain();
    clock.advance(5s);
    EXPECT_EQ(wakes, (std::vector<std::chrono::nanoseconds>{2s, 4s}));
    clock.advance(1s);
    EXPECT_EQ(wakes.size(), 3u);
}

TEST(SimulatedClock, CancelledSleepEndsAtOnceWithCancellation) {
    SimulatedClock clock;
    CancellationSource source;
    TaskProbe<void> probe(clock.sleep(1h, source.token()));
    clock.advance(1s);
    EXPECT_FALSE(probe.done());
    source.cancel();
    EXPECT_TRUE(probe.done());
    EXPECT_TRUE(probe.threw<CancellationError>());
    EXPECT_EQ(clock.pendingTimerCount(), 0u) << "the cancelled sleep left its timer behind";
}

TEST(SimulatedClock, SleepWithAnAlreadyCancelledTokenThrowsWithoutWaiting) {
    SimulatedClock clock;
    CancellationSource source;
    source.cancel();
    TaskProbe<void> probe(clock.sleep(1s, source.token()));
    EXPECT_TRUE(probe.threw<CancellationError>());
}

TEST(SimulatedClock, WallTimeFollowsContinuousTimeAndCanJumpAlone) {
    SimulatedClock clock(QDateTime(QDate(2024, 3, 7), QTime(23, 58, 30), Qt::UTC));
    clock.advance(90s);
    EXPECT_EQ(clock.now(), QDateTime(QDate(2024, 3, 8), QTime(0, 0), Qt::UTC));
    TaskProbe<void> probe(clock.sleep(10s));
    clock.setWallTime(QDateTime(QDate(2030, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_FALSE(probe.done()) << "a wall-clock jump must not end a sleep";
    clock.suspend(60s);
    EXPECT_TRUE(probe.done()) << "a sleep spanning a suspend ends on the continuous clock";
}

TEST(SimulatedClock, RepeatingTimerFiresEveryIntervalUntilStopped) {
    SimulatedClock clock;
    int ticks = 0;
    auto timer = clock.startTimer(
        600ms, [&] { ++ticks; }, true);
    clock.advance(1800ms);
    EXPECT_EQ(ticks, 3);
    timer.stop();
    clock.advance(10s);
    EXPECT_EQ(ticks, 3);
}

namespace {
QCoro::Task<int> valueAfter(SimulatedClock& clock, std::chrono::seconds d, int value) {
    co_await clock.sleep(d);
    co_return value;
}
} // namespace

TEST(BoundedWait, SaysWhichOfTheThreeEndedTheWait) {
    using mivo::WaitEnd;
    struct Case {
        const char* name;
        std::chrono::seconds operation;
        std::chrono::seconds timeout;
        std::optional<std::chrono::seconds> cancelAfter;
        WaitEnd expected;
    };
    const Case cases[] = {
        {"completes first", 1s, 5s, std::nullopt, WaitEnd::Completed},
        {"timeout first", 10s, 5s, std::nullopt, WaitEnd::TimedOut},
        {"cancelled first", 10s, 5s, 2s, WaitEnd::Cancelled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedClock clock;
        CancellationSource source;
        TaskProbe<mivo::BoundedResult<int>> probe(
            mivo::awaitBounded(valueAfter(clock, c.operation, 42), clock, c.timeout, source.token()));
        if (c.cancelAfter) {
            clock.advance(*c.cancelAfter);
            source.cancel();
        }
        clock.advance(20s);
        ASSERT_TRUE(probe.done());
        EXPECT_EQ(clock.pendingTimerCount(), 0u);
        EXPECT_EQ(probe.value().end, c.expected);
        EXPECT_EQ(probe.value().value.has_value(), c.expected == WaitEnd::Completed);
    }
}

TEST(BoundedWait, RethrowsTheOperationsError) {
    SimulatedClock clock;
    auto failing = [&]() -> QCoro::Task<int> {
        co_await clock.sleep(1s);
        throw mivo::RuleCodedError("boom", "It broke.");
    };
    TaskProbe<int> probe(mivo::awaitWithin(failing(), clock, 5s));
    clock.advance(1s);
    EXPECT_TRUE(probe.threw<mivo::RuleCodedError>());
    EXPECT_EQ(clock.pendingTimerCount(), 0u) << "the timeout timer outlived the wait";
}

TEST(BoundedWait, AwaitWithinThrowsTimeout) {
    SimulatedClock clock;
    TaskProbe<int> probe(mivo::awaitWithin(valueAfter(clock, 10s, 1), clock, 3s));
    clock.advance(3s);
    EXPECT_TRUE(probe.threw<mivo::TimeoutError>());
    clock.advance(10s); // let the abandoned operation finish
}

TEST(SimulatedClock, AnnouncesWallClockSetsAndZoneChanges) {
    SimulatedClock clock;
    int wallSets = 0;
    int zoneChanges = 0;
    QObject::connect(&clock.changes(), &mivo::ClockChanges::wallClockSet, [&] { ++wallSets; });
    QObject::connect(&clock.changes(), &mivo::ClockChanges::timeZoneChanged, [&] { ++zoneChanges; });

    clock.advance(10s);
    EXPECT_EQ(wallSets, 0) << "time passing is no clock set";
    clock.setWallTime(QDateTime(QDate(2030, 5, 1), QTime(12, 0), Qt::UTC));
    EXPECT_EQ(wallSets, 1);
    EXPECT_EQ(clock.now(), QDateTime(QDate(2030, 5, 1), QTime(12, 0), Qt::UTC));

    EXPECT_EQ(clock.timeZone(), QTimeZone::utc());
    const QTimeZone santiago("America/Santiago");
    clock.setTimeZone(santiago);
    EXPECT_EQ(zoneChanges, 1);
    EXPECT_EQ(clock.timeZone(), santiago);
    clock.setTimeZone(santiago);
    EXPECT_EQ(zoneChanges, 1) << "setting the same zone again is no change";
}
