#include "platform/linux/system_clock.h"
#include "platform/private_system_bus.h"
#include "support/task_helpers.h"

#include <QDBusMessage>
#include <cerrno>
#include <gtest/gtest.h>
#include <time.h>

using namespace std::chrono_literals;

namespace mivo {
namespace {

TEST(SystemClockSystem, SettingTheWallClockIsAnnounced) {
    SystemClock clock;
    int sets = 0;
    QObject::connect(&clock.changes(), &ClockChanges::wallClockSet, [&] { ++sets; });
    // Set to the time it already is: the kernel counts any set, and nothing else moves.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    if (::clock_settime(CLOCK_REALTIME, &now) != 0) {
        GTEST_SKIP() << "This process may not set the clock: " << strerror(errno);
    }
    test::detail::spinUntil([&] { return sets > 0; }, 5s);
    EXPECT_EQ(sets, 1);
}

TEST(SystemClockSystem, TimedatedZoneChangeIsAnnounced) {
    test::PrivateSystemBus system;
    ASSERT_TRUE(system.isConnected());
    ASSERT_TRUE(
        system.startTemplate(QStringLiteral("timedated"), QStringLiteral("org.freedesktop.timedate1")));
    SystemClock clock;
    int changes = 0;
    QObject::connect(&clock.changes(), &ClockChanges::timeZoneChanged, [&] { ++changes; });
    clock.attachSystemBus(system.bus());
    // The clock learns timedated's owner asynchronously; until then it ignores its signals.
    test::detail::spinUntil([] { return false; }, 300ms);

    auto call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.timedate1"), QStringLiteral("/org/freedesktop/timedate1"),
        QStringLiteral("org.freedesktop.timedate1"), QStringLiteral("SetTimezone"));
    call << QStringLiteral("Europe/Berlin") << false;
    const QDBusMessage reply = system.bus().call(call);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    test::detail::spinUntil([&] { return changes > 0; }, 5s);
    EXPECT_EQ(changes, 1);
}

} // namespace
} // namespace mivo
