#include "platform/bounded_wait.h"
#include "platform/linux/system_clock.h"
#include "platform/local_time_zone.h"
#include "support/task_helpers.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>
#include <stdio.h>

using namespace std::chrono_literals;
using mivo::SystemClock;
using mivo::test::runTask;

TEST(SystemClock, SleepLastsItsDurationAndNoMore) {
    SystemClock clock;
    const auto start = clock.continuousNow();
    runTask(clock.sleep(200ms));
    const auto slept = clock.continuousNow() - start;
    EXPECT_GE(slept, 200ms);
    // A sleep that waits for some other event (a later timer, the next change of the clock)
    // overshoots by far; a loaded machine may only be late to wake the loop.
    EXPECT_LT(slept, 2s);
}

TEST(SystemClock, TimerFiresAtItsDeadline) {
    SystemClock clock;
    const auto start = clock.continuousNow();
    std::optional<decltype(start - start)> firedAfter;
    auto timer = clock.startTimer(200ms, [&] { firedAfter = clock.continuousNow() - start; });
    mivo::test::detail::spinUntil([&] { return firedAfter.has_value(); }, 5s);
    ASSERT_TRUE(firedAfter.has_value());
    EXPECT_GE(*firedAfter, 200ms);
    EXPECT_LT(*firedAfter, 2s);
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

TEST(SystemClock, ReplacingTheZoneLinkAnnouncesAZoneChange) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString link = folder.filePath(QStringLiteral("localtime"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/usr/share/zoneinfo/UTC"), link));
    SystemClock clock(link);
    int changes = 0;
    // What was kept for the old zone (formatters given its id) is dropped before anyone hears.
    quint64 generation = mivo::localTimeZoneGeneration();
    QObject::connect(&clock.changes(), &mivo::ClockChanges::timeZoneChanged, [&] {
        ++changes;
        EXPECT_GT(mivo::localTimeZoneGeneration(), generation);
        generation = mivo::localTimeZoneGeneration();
    });
    QFile unrelated(folder.filePath(QStringLiteral("unrelated")));
    ASSERT_TRUE(unrelated.open(QIODevice::WriteOnly));
    unrelated.close();
    mivo::test::detail::spinUntil([] { return false; }, 200ms);
    EXPECT_EQ(changes, 0) << "another file in the folder is no zone change";

    // How timedatectl and tzdata replace it: a new link renamed over the old one.
    const QString next = folder.filePath(QStringLiteral(".localtime.new"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/usr/share/zoneinfo/Europe/Berlin"), next));
    ASSERT_EQ(::rename(QFile::encodeName(next).constData(), QFile::encodeName(link).constData()), 0);
    mivo::test::detail::spinUntil([&] { return changes > 0; }, 5s);
    EXPECT_GE(changes, 1);

    // Removed and made again (ln -sf) counts too.
    const int before = changes;
    ASSERT_TRUE(QFile::remove(link));
    ASSERT_TRUE(QFile::link(QStringLiteral("/usr/share/zoneinfo/Asia/Tokyo"), link));
    mivo::test::detail::spinUntil([&] { return changes > before; }, 5s);
    EXPECT_GT(changes, before);
}
