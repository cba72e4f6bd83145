#include "engine/common_variables/network_connection_monitor.h"
#include "engine/triggers/rule_trigger_reconcile_failure.h"
#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_network_monitor.h"
#include "triggers/network_connection_trigger_provider.h"
#include "triggers/trigger_test_support.h"

#include <gtest/gtest.h>

namespace mivo::test {
namespace {

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using Support = NetworkConnectionTriggerSupport;
using Status = Support::ConnectionStatus;

NetworkInterfaceSnapshot wifi(const QString& ssid, const QString& service = u"Home"_s,
                              const QString& bssid = u"aa:bb:cc:dd:ee:ff"_s) {
    return {u"wlan0"_s, u"wifi"_s, service, ssid, bssid};
}
// A Wi-Fi connection whose network is not known (yet).
NetworkInterfaceSnapshot unnamedWifi() {
    return {u"wlan0"_s, u"wifi"_s, u"Home"_s, std::nullopt, std::nullopt};
}
NetworkInterfaceSnapshot wired(const QString& name = u"eth0"_s, const QString& type = u"ethernet"_s) {
    return {name, type, u"Wired"_s, std::nullopt, std::nullopt};
}

QStringList describe(const std::vector<Support::Event>& events) {
    QStringList texts;
    for (const auto& event : events) {
        texts.append(Support::statusText(event.status) + u' ' + event.snapshot.interfaceName + u' ' +
                     event.snapshot.interfaceType + u' ' + event.snapshot.ssid.value_or(u"-"_s));
    }
    return texts;
}

TEST(NetworkConnectionEvents, CompareTwoReadings) {
    struct Case {
        const char* name;
        QList<NetworkInterfaceSnapshot> previous;
        QList<NetworkInterfaceSnapshot> current;
        QStringList expected;
    };
    const Case cases[] = {
        {"nothing changed", {wifi(u"Home"_s), wired()}, {wired(), wifi(u"Home"_s)}, {}},
        {"another Wi-Fi network", {wifi(u"Home"_s)}, {wifi(u"Office"_s)}, {u"connected wlan0 wifi Office"_s}},
        {"only the service or the access point",
         {wifi(u"Home"_s)},
         {wifi(u"Home"_s, u"Renamed"_s, u"11:22:33:44:55:66"_s)},
         {}},
        {"a type change",
         {wired(u"usb0"_s)},
         {wired(u"usb0"_s, u"other"_s)},
         {u"disconnected usb0 ethernet -"_s, u"connected usb0 other -"_s}},
        {"sorted by name",
         {wifi(u"Home"_s)},
         {wired(u"utun2"_s, u"other"_s), wired(u"en0"_s)},
         {u"connected en0 ethernet -"_s, u"connected utun2 other -"_s, u"disconnected wlan0 wifi Home"_s}},
        {"Wi-Fi off keeps the name", {wifi(u"Home"_s)}, {}, {u"disconnected wlan0 wifi Home"_s}},
        {"the network became known", {unnamedWifi()}, {wifi(u"Home"_s)}, {}},
        {"the network became unknown", {wifi(u"Home"_s)}, {unnamedWifi()}, {}},
        {"unknown, and off", {unnamedWifi()}, {}, {u"disconnected wlan0 wifi -"_s}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(Support::connectionEvents(c.previous, c.current)), c.expected) << c.name;
    }
}

class NetworkProviderTest : public ::testing::Test {
protected:
    RuleTriggerSubscriptionKey connectedKey{NetworkConnectionTriggerProvider::connectedKey(), {}};
    RuleTriggerSubscriptionKey disconnectedKey{NetworkConnectionTriggerProvider::disconnectedKey(), {}};

    std::vector<RuleTriggerEvent> settle(NetworkConnectionTriggerProvider& provider) {
        clock.advance(349ms);
        EXPECT_TRUE(takeEvents(*provider.eventStream()).empty());
        clock.advance(1ms);
        return takeEvents(*provider.eventStream());
    }
    static QString text(const RuleTriggerEvent& event, const QString& name) {
        const auto found = event.payload.values.find(event.componentKey.rawValue() + u'.' + name);
        return found == event.payload.values.end() ? u"<none>"_s : *found->second.asString();
    }

    SimulatedClock clock;
    SimulatedNetworkMonitor network;
    NetworkConnectionMonitor monitor{&network, clock};
    NetworkConnectionTriggerProvider connected{monitor, Status::connected, clock};
    NetworkConnectionTriggerProvider disconnected{monitor, Status::disconnected, clock};
};

TEST_F(NetworkProviderTest, EachTriggerGetsItsOwnKindOfChange) {
    network.setInterfaces(QList{wifi(u"Home"_s), wired()});
    runTask(connected.update({connectedKey}));
    runTask(disconnected.update({disconnectedKey}));
    // What was connected when observation started is no news.
    EXPECT_TRUE(settle(connected).empty());

    network.setInterfaces(QList{wifi(u"Office"_s), wired()});
    auto seen = settle(connected);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(text(seen[0], u"ssid"_s), u"Office");
    EXPECT_EQ(text(seen[0], u"connectionStatus"_s), u"connected");
    EXPECT_EQ(text(seen[0], u"bssid"_s), u"aa:bb:cc:dd:ee:ff");
    EXPECT_TRUE(takeEvents(*disconnected.eventStream()).empty());

    network.setInterfaces(QList{wifi(u"Office"_s)});
    clock.advance(350ms);
    seen = takeEvents(*disconnected.eventStream());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(text(seen[0], u"interfaceType"_s), u"ethernet");
    EXPECT_EQ(text(seen[0], u"interfaceName"_s), u"eth0");
    EXPECT_EQ(text(seen[0], u"serviceName"_s), u"Wired");
    EXPECT_EQ(text(seen[0], u"ssid"_s), u"<none>");
    EXPECT_TRUE(takeEvents(*connected.eventStream()).empty());

    // One instance leaving keeps the other's watch.
    runTask(connected.update({}));
    EXPECT_TRUE(monitor.isObserving());
    runTask(disconnected.update({}));
    EXPECT_FALSE(monitor.isObserving());
}

TEST_F(NetworkProviderTest, ABurstIsReadOnceAfterItsLastNotification) {
    network.setInterfaces(QList{wifi(u"Home"_s)});
    runTask(connected.update({connectedKey}));
    for (int i = 0; i < 10; ++i) {
        network.setInterfaces(QList{wifi(u"Home"_s), wired(u"eth"_s + QString::number(i))});
        clock.advance(100ms);
    }
    // Only the last reading counts: one interface more than at the start.
    clock.advance(249ms);
    EXPECT_TRUE(takeEvents(*connected.eventStream()).empty());
    clock.advance(1ms);
    const auto seen = takeEvents(*connected.eventStream());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(text(seen[0], u"interfaceName"_s), u"eth9");
}

TEST_F(NetworkProviderTest, AFailedReadingReportsNothingAndKeepsTheLastGoodOne) {
    network.setInterfaces(QList{wifi(u"Home"_s), wired()});
    runTask(connected.update({connectedKey}));
    runTask(disconnected.update({disconnectedKey}));
    network.setInterfaces(std::nullopt);
    EXPECT_TRUE(settle(connected).empty());
    EXPECT_TRUE(takeEvents(*disconnected.eventStream()).empty());

    network.setInterfaces(QList{wifi(u"Home"_s), wired(), wired(u"eth1"_s)});
    const auto seen = settle(connected);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(text(seen[0], u"interfaceName"_s), u"eth1");
    EXPECT_TRUE(takeEvents(*disconnected.eventStream()).empty());
}

TEST_F(NetworkProviderTest, ANetworkKnownOnlyForAWhileIsNoNewConnectionButAMoveFromItIs) {
    network.setInterfaces(QList{unnamedWifi()});
    runTask(connected.update({connectedKey}));
    runTask(disconnected.update({disconnectedKey}));
    network.setInterfaces(QList{wifi(u"Home"_s)});
    EXPECT_TRUE(settle(connected).empty());
    network.setInterfaces(QList{unnamedWifi()});
    EXPECT_TRUE(settle(connected).empty());
    EXPECT_TRUE(takeEvents(*disconnected.eventStream()).empty());

    // The last known network is the one left.
    network.setInterfaces(QList{wifi(u"Office"_s)});
    const auto seen = settle(connected);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(text(seen[0], u"ssid"_s), u"Office");
    EXPECT_TRUE(takeEvents(*disconnected.eventStream()).empty());
}

TEST_F(NetworkProviderTest, AnotherSourceOfTheInterfacesIsNoChangeAndItsNextChangeIs) {
    // The kernel's description: no connection names, no Wi-Fi network.
    const NetworkInterfaceSnapshot kernelWired{u"eth0"_s, u"ethernet"_s, {}, std::nullopt, std::nullopt};
    const NetworkInterfaceSnapshot kernelWifi{u"wlan0"_s, u"wifi"_s, {}, std::nullopt, std::nullopt};
    network.setInterfaces(QList{kernelWired, kernelWifi});
    runTask(connected.update({connectedKey}));
    runTask(disconnected.update({disconnectedKey}));

    // A network service appears, is read, and describes the interfaces its own way (it leaves
    // one out); then it goes, and comes back.
    network.switchSource(std::nullopt);
    EXPECT_TRUE(settle(connected).empty());
    network.setInterfaces(QList{wifi(u"Home"_s)});
    EXPECT_TRUE(settle(connected).empty());
    network.switchSource(QList{kernelWired, kernelWifi});
    EXPECT_TRUE(settle(connected).empty());
    network.switchSource(QList{wifi(u"Office"_s), wired()});
    EXPECT_TRUE(settle(connected).empty());
    EXPECT_TRUE(takeEvents(*disconnected.eventStream()).empty());

    network.setInterfaces(QList{wifi(u"Office"_s), wired(), wired(u"eth1"_s)});
    const auto seen = settle(connected);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(text(seen[0], u"interfaceName"_s), u"eth1");
    EXPECT_TRUE(takeEvents(*disconnected.eventStream()).empty());
}

TEST_F(NetworkProviderTest, WithoutANetworkTheStartFails) {
    NetworkConnectionMonitor none{nullptr, clock};
    NetworkConnectionTriggerProvider provider{none, Status::connected, clock};
    try {
        runTask(provider.update({connectedKey}));
        ADD_FAILURE() << "no failure";
    } catch (const RuleTriggerReconcileFailure& failure) {
        EXPECT_EQ(failure.code(), u"network_monitor_start_failed");
    }
    EXPECT_TRUE(provider.activeSubscriptions().isEmpty());
}

} // namespace
} // namespace mivo::test
