#include "platform/linux/bus_connections.h"
#include "platform/sim/simulated_clock.h"
#include "support/task_helpers.h"

#include <QCoreApplication>
#include <QStringList>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace mivo {
namespace {

// A start holds back the backends that only follow the desktop until the rules are armed; the
// others get the bus as it comes. Released, the held-back ones come one per turn, so that an
// event posted meanwhile (a hotkey's press) waits for one of them at most; one whose owner went
// meanwhile is dropped, and one added later takes its turn after them.
TEST(BusConnectionsSystem, HeldBackBackendsGetTheBusOnePerTurnOnceReleased) {
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        GTEST_SKIP() << "needs a session bus (the test command provides one)";
    }
    SimulatedClock clock;
    BusConnections buses(clock);
    QObject owner;
    QStringList handed;
    const auto record = [&handed](const QString& name) {
        return [&handed, name](const QDBusConnection& bus) {
            EXPECT_TRUE(bus.isConnected());
            handed << name;
        };
    };
    constexpr auto deferrable = BusConnections::HandOver::deferrable;
    // Registered as the platform is built, before the hold and before the bus answers.
    buses.whenConnected(BusConnections::Bus::Session, &owner, record(QStringLiteral("probe")));
    buses.whenConnected(BusConnections::Bus::Session, &owner, record(QStringLiteral("power")), deferrable);
    buses.holdDeferrable();
    buses.whenConnected(BusConnections::Bus::Session, &owner, record(QStringLiteral("network")), deferrable);
    {
        QObject gone;
        buses.whenConnected(BusConnections::Bus::Session, &gone, record(QStringLiteral("gone")), deferrable);
    }
    ASSERT_TRUE(test::detail::spinUntil(
        [&] { return buses.state(BusConnections::Bus::Session) == BusConnections::State::Connected; }, 10s));
    ASSERT_TRUE(test::detail::spinUntil([&] { return handed.contains(QStringLiteral("probe")); }, 5s));
    // Released, the held-back ones come one per turn: three turns after the bus came, none came.
    for (int turn = 0; turn < 3; ++turn) {
        bool turned = false;
        QMetaObject::invokeMethod(
            &owner, [&turned] { turned = true; }, Qt::QueuedConnection);
        ASSERT_TRUE(test::detail::spinUntil([&] { return turned; }, 5s));
    }
    EXPECT_EQ(handed, QStringList{QStringLiteral("probe")}) << "a held-back backend got its bus";

    buses.releaseDeferrable();
    buses.whenConnected(BusConnections::Bus::Session, &owner, record(QStringLiteral("later")), deferrable);
    QMetaObject::invokeMethod(
        &owner, [&handed] { handed << QStringLiteral("press"); }, Qt::QueuedConnection);
    EXPECT_EQ(handed, QStringList{QStringLiteral("probe")}) << "handed over inside the release";
    ASSERT_TRUE(test::detail::spinUntil([&] { return handed.size() == 5; }, 5s))
        << handed.join(u',').toStdString();
    EXPECT_EQ(handed,
              (QStringList{QStringLiteral("probe"), QStringLiteral("network"), QStringLiteral("press"),
                           QStringLiteral("power"), QStringLiteral("later")}));

    // Without a hold, a deferrable backend gets the bus at once.
    buses.whenConnected(BusConnections::Bus::Session, &owner, record(QStringLiteral("after")), deferrable);
    EXPECT_EQ(handed.constLast(), QStringLiteral("after"));
}

} // namespace
} // namespace mivo
