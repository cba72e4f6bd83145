#include "platform/linux/upower_power_source.h"
#include "platform/private_system_bus.h"
#include "support/task_helpers.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace mivo {
namespace {

QDBusMessage call(const test::PrivateSystemBus& system, const QString& service, const QString& path,
                  const QString& interface, const QString& method, const QVariantList& arguments) {
    auto message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return system.bus().call(message);
}

TEST(UPowerPowerSourceSystem, BatteryChargingAndPowerSaverComeFromTheServices) {
    test::PrivateSystemBus system;
    ASSERT_TRUE(system.isConnected());
    ASSERT_TRUE(system.startTemplate(QStringLiteral("upower"), QStringLiteral("org.freedesktop.UPower"),
                                     QStringLiteral(R"({"OnBattery": true})")));
    ASSERT_TRUE(system.startTemplate(QStringLiteral("power_profiles_daemon"),
                                     QStringLiteral("net.hadess.PowerProfiles")));

    UPowerPowerSource power;
    int changes = 0;
    QObject::connect(&power, &PowerSource::changed, [&] { ++changes; });
    power.attachSystemBus(system.bus());
    test::detail::spinUntil([&] { return power.state().source == PowerState::Source::battery; }, 5s);
    EXPECT_EQ(power.state(), (PowerState{PowerState::Source::battery, std::nullopt, false, false}))
        << "no battery yet";
    EXPECT_TRUE(test::runTask(power.reachPowerSupply()));

    // A battery at 42 of 100, charging, added while followed.
    const QDBusMessage setup =
        call(system, QStringLiteral("org.freedesktop.UPower"), QStringLiteral("/org/freedesktop/UPower"),
             QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("AddChargingBattery"),
             {QStringLiteral("mock_BAT"), QStringLiteral("Battery"), 42.0, qlonglong(3600)});
    ASSERT_EQ(setup.type(), QDBusMessage::ReplyMessage) << setup.errorMessage().toStdString();
    test::detail::spinUntil(
        [&] { return power.state().batteryPercentage == 42.0 && power.state().batteryCharging; }, 5s);
    EXPECT_EQ(power.state().batteryPercentage, 42.0);
    EXPECT_TRUE(power.state().batteryCharging);

    const int before = changes;
    const QDBusMessage profile =
        call(system, QStringLiteral("net.hadess.PowerProfiles"), QStringLiteral("/net/hadess/PowerProfiles"),
             QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
             {QStringLiteral("net.hadess.PowerProfiles"), QStringLiteral("ActiveProfile"),
              QVariant::fromValue(QDBusVariant(QStringLiteral("power-saver")))});
    ASSERT_EQ(profile.type(), QDBusMessage::ReplyMessage) << profile.errorMessage().toStdString();
    test::detail::spinUntil([&] { return power.state().lowPowerMode; }, 5s);
    EXPECT_TRUE(power.state().lowPowerMode);
    EXPECT_GT(changes, before);
}

TEST(UPowerPowerSourceSystem, WithoutTheServicesTheSourceIsUnknown) {
    test::PrivateSystemBus system;
    ASSERT_TRUE(system.isConnected());
    UPowerPowerSource power;
    power.attachSystemBus(system.bus());
    EXPECT_FALSE(test::runTask(power.reachPowerSupply())) << "nobody answers for UPower";
    EXPECT_EQ(power.state(), PowerState{});
}

} // namespace
} // namespace mivo
