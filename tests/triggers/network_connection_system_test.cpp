#include "model/catalog/trigger_keys.h"
#include "platform/linux/linux_network_monitor.h"
#include "platform/private_system_bus.h"
#include "triggers/script_trigger_engine_fixture.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QProcess>
#include <gtest/gtest.h>

namespace mivo::test {
namespace {

using namespace Qt::Literals::StringLiterals;

const QString kService = u"org.freedesktop.NetworkManager"_s;

/// The engine with the Linux network monitor in place of the simulated one.
class NetworkConnectionSystemTest : public ScriptTriggerEngineFixture {
protected:
    NetworkConnectionSystemTest() {
        platform.network = &network;
        engine.reset();
        commonVariables = std::make_unique<LiveCommonVariables>(platform);
        engine = makeEngine({recorder}, makeTriggerProviders({platform, dispatcher, *commonVariables}));
    }
    ~NetworkConnectionSystemTest() override {
        engine.reset();
        commonVariables.reset();
    }

    static AutomationRule ruleFor(const QString& key) {
        AutomationRule rule = ruleOf({nodeOf(RuleNodeKind::action, {instanceOf(kStepKey)})}, key);
        rule.ruleData.instances = {instanceOf(RuleComponentKey(key))};
        return rule;
    }

    static QString valueOf(const RecordingActionHandler::Run& run, const QString& name) {
        const auto found = run.event.payload.values.find(run.event.componentKey.rawValue() + u'.' + name);
        return found == run.event.payload.values.end() ? u"<none>"_s : *found->second.asString();
    }

    std::vector<RecordingActionHandler::Run> runsWithin(std::size_t count, std::chrono::milliseconds limit) {
        detail::spinUntil(
            [&] {
                clock.advance(10ms);
                return recorder->runs->size() >= count;
            },
            limit);
        return std::exchange(*recorder->runs, {});
    }

    bool settled(const std::function<bool(const QList<NetworkInterfaceSnapshot>&)>& done) {
        return detail::spinUntil(
            [&] {
                const auto snapshots = network.interfaceSnapshots();
                return snapshots && done(*snapshots);
            },
            5000ms);
    }

    LinuxNetworkMonitor network;
};

QDBusMessage call(const PrivateSystemBus& system, const QString& path, const QString& interface,
                  const QString& method, const QVariantList& arguments) {
    auto message = QDBusMessage::createMethodCall(kService, path, interface, method);
    message.setArguments(arguments);
    return system.bus().call(message);
}

QDBusMessage mock(const PrivateSystemBus& system, const QString& method, const QVariantList& arguments) {
    return call(system, u"/org/freedesktop/NetworkManager"_s, u"org.freedesktop.DBus.Mock"_s, method,
                arguments);
}

QString created(const QDBusMessage& reply) {
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    return reply.arguments().value(0).toString();
}

TEST_F(NetworkConnectionSystemTest, AnotherAccessPointOnTheWifiDeviceRunsTheConnectedRule) {
    PrivateSystemBus system;
    ASSERT_TRUE(system.isConnected());
    ASSERT_TRUE(system.startTemplate(u"networkmanager"_s, kService));

    const QString device = created(mock(system, u"AddWiFiDevice"_s, {u"wifi0"_s, u"wlan0"_s, 100}));
    const QString home = created(mock(system, u"AddAccessPoint"_s,
                                      {device, u"ap0"_s, u"Home"_s, u"00:11:22:33:44:55"_s, 1u, 2412u, 54000u,
                                       static_cast<uchar>(80), 0u}));
    const QString office = created(mock(system, u"AddAccessPoint"_s,
                                        {device, u"ap1"_s, u"Office"_s, u"66:77:88:99:AA:BB"_s, 1u, 2437u,
                                         54000u, static_cast<uchar>(70), 0u}));
    const QString connection =
        created(mock(system, u"AddWiFiConnection"_s, {device, u"conn0"_s, u"Home"_s, u"wpa-psk"_s}));
    created(
        mock(system, u"AddActiveConnection"_s, {QStringList{device}, connection, home, u"active0"_s, 2u}));
    // The template's Wi-Fi device has no ActiveAccessPoint: the test gives it one.
    const QDBusMessage added =
        call(system, device, u"org.freedesktop.DBus.Mock"_s, u"AddProperty"_s,
             {u"org.freedesktop.NetworkManager.Device.Wireless"_s, u"ActiveAccessPoint"_s,
              QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusObjectPath(home))))});
    ASSERT_EQ(added.type(), QDBusMessage::ReplyMessage) << added.errorMessage().toStdString();

    network.attachSystemBus(system.bus());
    ASSERT_TRUE(settled([](const auto& snapshots) {
        return snapshots.size() == 1 && snapshots[0].ssid == u"Home";
    })) << "NetworkManager's Wi-Fi device was not read";
    const auto snapshot = network.interfaceSnapshots()->constFirst();
    EXPECT_EQ(snapshot.interfaceName, u"wlan0");
    EXPECT_EQ(snapshot.interfaceType, u"wifi");
    EXPECT_EQ(snapshot.bssid, u"00:11:22:33:44:55");

    const AutomationRule connected = ruleFor(TriggerKeys::systemNetworkConnected);
    const AutomationRule disconnected = ruleFor(TriggerKeys::systemNetworkDisconnected);
    arm({connected, disconnected});
    ASSERT_TRUE(engine->runtime().statuses().value(connected.id).isListening)
        << engine->runtime().statuses().value(connected.id).lastErrorCode.value_or(QString()).toStdString();

    const QDBusMessage switched =
        call(system, device, u"org.freedesktop.DBus.Properties"_s, u"Set"_s,
             {u"org.freedesktop.NetworkManager.Device.Wireless"_s, u"ActiveAccessPoint"_s,
              QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusObjectPath(office))))});
    ASSERT_EQ(switched.type(), QDBusMessage::ReplyMessage) << switched.errorMessage().toStdString();
    const auto runs = runsWithin(1, 5000ms);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].ruleID, connected.id);
    EXPECT_EQ(valueOf(runs[0], u"ssid"_s), u"Office");
    EXPECT_EQ(valueOf(runs[0], u"interfaceName"_s), u"wlan0");
    EXPECT_EQ(valueOf(runs[0], u"serviceName"_s), u"Home");
    // A switch of networks is no disconnection.
    EXPECT_TRUE(runsWithin(1, 1000ms).empty());
}

/// NetworkManager's stand-in, with `kernel`'s interfaces as activated Ethernet devices and
/// wlan0 on the network "Home"; the Wi-Fi device's path.
QString startNetworkManager(PrivateSystemBus& system, const QList<NetworkInterfaceSnapshot>& kernel) {
    if (!system.startTemplate(u"networkmanager"_s, kService)) {
        ADD_FAILURE() << "NetworkManager's stand-in did not start";
        return {};
    }
    for (qsizetype i = 0; i < kernel.size(); ++i) {
        created(mock(system, u"AddEthernetDevice"_s, {u"wired%1"_s.arg(i), kernel[i].interfaceName, 100}));
    }
    const QString device = created(mock(system, u"AddWiFiDevice"_s, {u"wifi0"_s, u"wlan0"_s, 100}));
    const QString home = created(mock(system, u"AddAccessPoint"_s,
                                      {device, u"ap0"_s, u"Home"_s, u"00:11:22:33:44:55"_s, 1u, 2412u, 54000u,
                                       static_cast<uchar>(80), 0u}));
    const QString connection =
        created(mock(system, u"AddWiFiConnection"_s, {device, u"conn0"_s, u"Home"_s, u"wpa-psk"_s}));
    created(
        mock(system, u"AddActiveConnection"_s, {QStringList{device}, connection, home, u"active0"_s, 2u}));
    const QDBusMessage added =
        call(system, device, u"org.freedesktop.DBus.Mock"_s, u"AddProperty"_s,
             {u"org.freedesktop.NetworkManager.Device.Wireless"_s, u"ActiveAccessPoint"_s,
              QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusObjectPath(home))))});
    EXPECT_EQ(added.type(), QDBusMessage::ReplyMessage) << added.errorMessage().toStdString();
    return device;
}

bool onHomeWifi(const QList<NetworkInterfaceSnapshot>& snapshots) {
    return std::any_of(snapshots.begin(), snapshots.end(), [](const NetworkInterfaceSnapshot& snapshot) {
        return snapshot.interfaceName == u"wlan0" && snapshot.ssid == u"Home";
    });
}

TEST_F(NetworkConnectionSystemTest, NetworkManagerComingAndGoingRunsNoRuleAndARealChangeRunsOne) {
    PrivateSystemBus system;
    ASSERT_TRUE(system.isConnected());
    // Armed on the kernel's interfaces: NetworkManager is not there yet.
    network.attachSystemBus(system.bus());
    ASSERT_TRUE(settled([](const auto&) { return true; }));
    const QList<NetworkInterfaceSnapshot> kernel = *network.interfaceSnapshots();
    const AutomationRule connected = ruleFor(TriggerKeys::systemNetworkConnected);
    const AutomationRule disconnected = ruleFor(TriggerKeys::systemNetworkDisconnected);
    arm({connected, disconnected});
    ASSERT_TRUE(engine->runtime().statuses().value(connected.id).isListening)
        << engine->runtime().statuses().value(connected.id).lastErrorCode.value_or(QString()).toStdString();

    // It starts, names the same interfaces its own way, and adds the Wi-Fi the kernel does not
    // list here: nothing connected or disconnected.
    startNetworkManager(system, kernel);
    ASSERT_TRUE(settled(onHomeWifi)) << "NetworkManager's devices were not read";
    EXPECT_TRUE(runsWithin(1, 1000ms).empty()) << "NetworkManager appearing ran a rule";

    // It restarts: the kernel's interfaces in between, then its own again.
    system.stopMocks();
    ASSERT_TRUE(settled([](const auto& snapshots) { return !onHomeWifi(snapshots); }));
    EXPECT_TRUE(runsWithin(1, 1000ms).empty()) << "NetworkManager leaving ran a rule";
    const QString wifi = startNetworkManager(system, kernel);
    ASSERT_TRUE(settled(onHomeWifi)) << "NetworkManager's devices were not read again";
    EXPECT_TRUE(runsWithin(1, 1000ms).empty()) << "NetworkManager coming back ran a rule";

    const QDBusMessage dropped = mock(system, u"SetDeviceDisconnected"_s, {wifi});
    ASSERT_EQ(dropped.type(), QDBusMessage::ReplyMessage) << dropped.errorMessage().toStdString();
    const auto runs = runsWithin(1, 5000ms);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].ruleID, disconnected.id);
    EXPECT_EQ(valueOf(runs[0], u"interfaceName"_s), u"wlan0");
    EXPECT_EQ(valueOf(runs[0], u"ssid"_s), u"Home");
    EXPECT_TRUE(runsWithin(1, 1000ms).empty());
}

const char* kInNamespace = "MIVO_TEST_IN_NETWORK_NAMESPACE";

/// Runs in a network namespace of its own (started by the next test through `unshare -n`):
/// a veth pair, the kernel's interfaces through rtnetlink, no NetworkManager.
TEST_F(NetworkConnectionSystemTest, InNamespaceAnAddressOnAVethEndConnectsAndItsRemovalDisconnects) {
    if (!qEnvironmentVariableIsSet(kInNamespace)) {
        GTEST_SKIP() << "runs only inside its own network namespace";
    }
    const auto ip = [](const QString& arguments) {
        QProcess process;
        process.start(u"ip"_s, arguments.split(u' '));
        EXPECT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    };
    ip(u"link add mivo0 type veth peer name mivo1"_s);
    ip(u"link set mivo0 up"_s);
    ip(u"link set mivo1 up"_s);

    const AutomationRule connected = ruleFor(TriggerKeys::systemNetworkConnected);
    const AutomationRule disconnected = ruleFor(TriggerKeys::systemNetworkDisconnected);
    arm({connected, disconnected});
    ASSERT_TRUE(engine->runtime().statuses().value(connected.id).isListening)
        << engine->runtime().statuses().value(connected.id).lastErrorCode.value_or(QString()).toStdString();

    ip(u"addr add 10.77.0.1/24 dev mivo0"_s);
    auto runs = runsWithin(1, 5000ms);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].ruleID, connected.id);
    EXPECT_EQ(valueOf(runs[0], u"interfaceName"_s), u"mivo0");
    EXPECT_EQ(valueOf(runs[0], u"interfaceType"_s), u"ethernet");

    ip(u"addr del 10.77.0.1/24 dev mivo0"_s);
    runs = runsWithin(1, 5000ms);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].ruleID, disconnected.id);
    EXPECT_EQ(valueOf(runs[0], u"interfaceName"_s), u"mivo0");
}

TEST(NetworkConnectionNamespaceSystem, RtnetlinkInAPrivateNetworkNamespace) {
    QProcess probe;
    probe.start(u"unshare"_s, {u"-n"_s, u"true"_s});
    if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit ||
        probe.exitCode() != 0) {
        GTEST_SKIP() << "no private network namespace here (unshare -n refused): "
                     << probe.readAllStandardError().toStdString();
    }
    QProcess inner;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kInNamespace), u"1"_s);
    inner.setProcessEnvironment(environment);
    inner.setProcessChannelMode(QProcess::MergedChannels);
    inner.start(u"unshare"_s, {u"-n"_s, QCoreApplication::applicationFilePath(),
                               u"--gtest_filter=NetworkConnectionSystemTest."
                               u"InNamespaceAnAddressOnAVethEndConnectsAndItsRemovalDisconnects"_s});
    ASSERT_TRUE(inner.waitForFinished(60000));
    const QString output = QString::fromUtf8(inner.readAll());
    EXPECT_EQ(inner.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(u"[  PASSED  ] 1 test"_s)) << output.toStdString();
}

} // namespace
} // namespace mivo::test
