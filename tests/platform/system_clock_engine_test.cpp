#include "platform/bounded_wait.h"
#include "platform/linux/system_clock.h"
#include "support/task_helpers.h"

#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using mivo::SystemClock;
using mivo::test::runTask;

TEST(SystemClock, SleepLastsAtLeastItsDuration) {
    SystemClock clock;
    const auto start = clock.continuousNow();
    runTask(clock.sleep(60ms));
    EXPECT_GE(clock.continuousNow() - start, 60ms);
}

TEST(SystemClock, CancelledSleepEndsLongBeforeItsDeadline) {
    SystemClock clock;
    mivo::CancellationSource source;
    QTimer::singleShot(20, [&] { source.cancel(); });
    const auto start = clock.continuousNow();
    EXPECT_THROW(runTask(clock.sleep(30s, source.token())), mivo::CancellationError);
    EXPECT_LT(clock.continuousNow() - start, 5s);
}

TEST(SystemClock, TimersFireInDeadlineOrder) {
    SystemClock clock;
    QString order;
    auto b = clock.startTimer(40ms, [&] { order += 'b'; });
    auto a = clock.startTimer(10ms, [&] { order += 'a'; });
    auto dropped = clock.startTimer(20ms, [&] { order += 'x'; });
    dropped.stop();
    runTask(clock.sleep(80ms));
    EXPECT_EQ(order, "ab");
}

TEST(SystemClock, ContinuousClockCountsLikeBoottime) {
    SystemClock clock;
    timespec ts{};
    ::clock_gettime(CLOCK_BOOTTIME, &ts);
    const auto boottime = std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
    EXPECT_LT(std::chrono::abs(clock.continuousNow() - boottime), 1s);
}
