#include "platform/linux/linux_network_monitor.h"
#include "platform/private_system_bus.h"
#include "support/task_helpers.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace mivo {
namespace {

QDBusMessage mock(const test::PrivateSystemBus& system, const QString& method,
                  const QVariantList& arguments) {
    auto message = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.NetworkManager"),
                                                  QStringLiteral("/org/freedesktop/NetworkManager"),
                                                  QStringLiteral("org.freedesktop.DBus.Mock"), method);
    message.setArguments(arguments);
    return system.bus().call(message);
}

TEST(LinuxNetworkMonitorSystem, ConnectionStateAndWifiNameComeFromNetworkManager) {
    test::PrivateSystemBus system;
    ASSERT_TRUE(system.isConnected());
    ASSERT_TRUE(system.startTemplate(QStringLiteral("networkmanager"),
                                     QStringLiteral("org.freedesktop.NetworkManager")));

    LinuxNetworkMonitor network;
    int changes = 0;
    QObject::connect(&network, &NetworkMonitor::changed, [&] { ++changes; });
    // NetworkManager's answer replaces what the kernel's interfaces say.
    ASSERT_EQ(mock(system, QStringLiteral("SetGlobalConnectionState"), {20u}).type(),
              QDBusMessage::ReplyMessage);
    network.attachSystemBus(system.bus());
    test::detail::spinUntil([] { return false; }, 300ms);
    EXPECT_FALSE(network.state().connected) << "NM_STATE_DISCONNECTED";

    // A Wi-Fi device on an access point, with an active connection to it.
    const QDBusMessage device = mock(system, QStringLiteral("AddWiFiDevice"),
                                     {QStringLiteral("wifi0"), QStringLiteral("wlan0"), 100});
    ASSERT_EQ(device.type(), QDBusMessage::ReplyMessage) << device.errorMessage().toStdString();
    const QString devicePath = device.arguments().constFirst().toString();
    const QDBusMessage accessPoint =
        mock(system, QStringLiteral("AddAccessPoint"),
             {devicePath, QStringLiteral("ap0"), QStringLiteral("Café Net"),
              QStringLiteral("00:11:22:33:44:55"), 1u, 2412u, 54000u, static_cast<uchar>(80), 0u});
    ASSERT_EQ(accessPoint.type(), QDBusMessage::ReplyMessage) << accessPoint.errorMessage().toStdString();
    const QString accessPointPath = accessPoint.arguments().constFirst().toString();
    const QDBusMessage connection =
        mock(system, QStringLiteral("AddWiFiConnection"),
             {devicePath, QStringLiteral("conn0"), QStringLiteral("Café Net"), QStringLiteral("wpa-psk")});
    ASSERT_EQ(connection.type(), QDBusMessage::ReplyMessage) << connection.errorMessage().toStdString();
    const QString connectionPath = connection.arguments().constFirst().toString();
    const QDBusMessage active =
        mock(system, QStringLiteral("AddActiveConnection"),
             {QStringList{devicePath}, connectionPath, accessPointPath, QStringLiteral("active0"), 2u});
    ASSERT_EQ(active.type(), QDBusMessage::ReplyMessage) << active.errorMessage().toStdString();
    ASSERT_EQ(mock(system, QStringLiteral("SetGlobalConnectionState"), {70u}).type(),
              QDBusMessage::ReplyMessage);

    test::detail::spinUntil([&] { return network.state().connected && network.state().wifiNetworkName; }, 5s);
    EXPECT_EQ(network.state(), (NetworkState{true, QStringLiteral("Café Net"), false}));
    EXPECT_GT(changes, 0);
}

} // namespace
} // namespace mivo
