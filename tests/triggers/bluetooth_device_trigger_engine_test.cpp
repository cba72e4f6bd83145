#include "engine/triggers/rule_trigger_reconcile_failure.h"
#include "platform/sim/simulated_bluetooth_center.h"
#include "platform/sim/simulated_clock.h"
#include "triggers/bluetooth_device_trigger_provider.h"
#include "triggers/trigger_test_support.h"

#include <gtest/gtest.h>

namespace mivo::test {
namespace {

using Type = BluetoothDeviceTriggerProvider::EventType;

const BluetoothDevice kHeadphones{QStringLiteral("AA:BB:CC:DD:EE:01"), QStringLiteral("Headphones"), true,
                                  false};
const BluetoothDevice kKeyboard{QStringLiteral("AA:BB:CC:DD:EE:02"), QStringLiteral("Keyboard"), true, false};

class BluetoothTriggerTest : public ::testing::Test {
protected:
    void start(BluetoothDeviceTriggerProvider& provider, int keys = 1) {
        RuleTriggerSubscriptionKeySet set;
        for (int i = 0; i < keys; ++i) {
            set.insert(keyOf(provider.componentKey().rawValue(), QStringLiteral("k=i:%1").arg(i)));
        }
        runTask(provider.update(set));
    }
    static QString text(const RuleTriggerEvent& event, const char* name) {
        return *event.payload.values.at(event.componentKey.rawValue() + u'.' + QLatin1String(name))
                    .asString();
    }

    SimulatedClock clock;
    SimulatedBluetoothCenter center;
    std::shared_ptr<BluetoothDeviceMonitor> monitor = std::make_shared<BluetoothDeviceMonitor>(&center);
    BluetoothDeviceTriggerProvider connected{Type::connected, monitor, clock};
    BluetoothDeviceTriggerProvider disconnected{Type::disconnected, monitor, clock};
};

TEST_F(BluetoothTriggerTest, ADeviceConnectedBeforeTheStartOnlyDisconnects) {
    BluetoothDevice already = kHeadphones;
    already.connected = true;
    center.setDevice(already);
    start(connected);
    start(disconnected);
    center.connectDevice(kHeadphones); // the service repeats it right after the start
    EXPECT_TRUE(takeEvents(*connected.eventStream()).empty());
    center.disconnectDevice(kHeadphones);
    const auto events = takeEvents(*disconnected.eventStream());
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(text(events[0], "connectionStatus"), u"disconnected");
    EXPECT_EQ(text(events[0], "deviceName"), u"Headphones");
    EXPECT_EQ(events[0].payload.values.at(
                  QStringLiteral("trigger.system.bluetooth-device-disconnected.isConnected")),
              RuleComponentValue::boolean(false));
    EXPECT_TRUE(takeEvents(*connected.eventStream()).empty())
        << "a connected provider ignores disconnections";
}

TEST_F(BluetoothTriggerTest, RepeatedConnectsCountOnceUntilADisconnect) {
    start(connected, 3);
    center.connectDevice(kKeyboard);
    center.connectDevice(kKeyboard);
    EXPECT_EQ(takeEvents(*connected.eventStream()).size(), 3U) << "one event per key";
    center.disconnectDevice(kKeyboard);
    center.connectDevice(kKeyboard);
    const auto events = takeEvents(*connected.eventStream());
    ASSERT_EQ(events.size(), 3U);
    EXPECT_EQ(text(events[0], "deviceAddress"), kKeyboard.address);
    EXPECT_EQ(
        events[0].payload.values.at(QStringLiteral("trigger.system.bluetooth-device-connected.isPaired")),
        RuleComponentValue::boolean(true));
}

TEST_F(BluetoothTriggerTest, BlankNameAndAddressGiveTheDefaults) {
    start(connected);
    center.connectDevice({QStringLiteral("  \n"), QStringLiteral(" \t "), false, false});
    const auto events = takeEvents(*connected.eventStream());
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(text(events[0], "deviceName"), u"Bluetooth Device");
    EXPECT_EQ(text(events[0], "deviceAddress"), u"");
}

TEST_F(BluetoothTriggerTest, TheMonitorRunsUntilBothProvidersLetGo) {
    start(connected);
    start(disconnected);
    runTask(connected.update({}));
    EXPECT_TRUE(monitor->isMonitoring());
    EXPECT_TRUE(center.isStarted());
    center.connectDevice(kKeyboard);
    center.disconnectDevice(kKeyboard);
    EXPECT_EQ(takeEvents(*disconnected.eventStream()).size(), 1U);
    runTask(disconnected.update({}));
    EXPECT_FALSE(monitor->isMonitoring());
    EXPECT_FALSE(center.isStarted());
    EXPECT_EQ(monitor->subscriptionCount(), 0U);
    EXPECT_TRUE(monitor->connectedDeviceAddresses().empty());
}

TEST_F(BluetoothTriggerTest, AnUnreachableServiceFailsTheStartAndALaterOneSucceeds) {
    center.setReachable(false);
    try {
        start(connected);
        ADD_FAILURE() << "no failure";
    } catch (const RuleTriggerReconcileFailure& failure) {
        EXPECT_EQ(failure.code(), u"bluetooth_monitor_start_failed");
        EXPECT_EQ(failure.message(), u"The Bluetooth device monitor could not be started.");
    }
    EXPECT_TRUE(connected.activeSubscriptions().isEmpty());
    EXPECT_EQ(monitor->subscriptionCount(), 0U);
    center.setReachable(true);
    start(connected);
    center.connectDevice(kKeyboard);
    EXPECT_EQ(takeEvents(*connected.eventStream()).size(), 1U);
}

} // namespace
} // namespace mivo::test
