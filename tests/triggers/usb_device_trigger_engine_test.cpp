#include "engine/triggers/rule_trigger_reconcile_failure.h"
#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_usb_monitor.h"
#include "triggers/trigger_test_support.h"
#include "triggers/usb_device_trigger_provider.h"

#include <gtest/gtest.h>

namespace mivo::test {
namespace {

using Type = UsbDeviceTriggerProvider::EventType;

const UsbDevice kKeyboard{7, QStringLiteral("My Keyboard"), QStringLiteral("4660"), QStringLiteral("22136"),
                          QStringLiteral("SN-1")};

RuleTriggerSubscriptionKey devicesKey(Type type, const QString& token) {
    return keyOf(UsbDeviceTriggerProvider::keyFor(type).rawValue(), QStringLiteral("devices=") + token);
}

class UsbTriggerTest : public ::testing::Test {
protected:
    SimulatedClock clock;
    SimulatedUsbMonitor usb;
    std::shared_ptr<UsbDeviceMonitor> monitor = std::make_shared<UsbDeviceMonitor>(&usb);
    UsbDeviceTriggerProvider connected{Type::connected, monitor, clock};
    UsbDeviceTriggerProvider disconnected{Type::disconnected, monitor, clock};
};

TEST_F(UsbTriggerTest, DevicesAreNamedByNumbersNameOrSerial) {
    const UsbDeviceSnapshot snapshot = *UsbDeviceSnapshot::of(kKeyboard);
    struct Case {
        const char* entry;
        bool matches;
    };
    const Case cases[] = {{"4660:22136", true},  {"4660-22136", true}, {"4660/22136", true},
                          {"vid:4660", true},    {"pid:22136", true},  {"4660", true},
                          {"22136", true},       {"0x1234", false},    {" My Keyboard ", true},
                          {"MY KEYBOARD", true}, {"sn-1", true},       {"Mouse", false}};
    for (const Case& c : cases) {
        const auto key = devicesKey(Type::connected, QStringLiteral("s:") + QString::fromLatin1(c.entry));
        EXPECT_EQ(configuredUsbDeviceIdentifiers(key).intersects(snapshot.identifiers()), c.matches)
            << c.entry;
    }
    EXPECT_TRUE(
        configuredUsbDeviceIdentifiers(devicesKey(Type::connected, QStringLiteral("s:   "))).isEmpty());
    EXPECT_EQ(
        configuredUsbDeviceIdentifiers(devicesKey(Type::connected, QStringLiteral("sl:Mouse,4660:22136"))),
        (QSet<QString>{QStringLiteral("mouse"), QStringLiteral("4660:22136")}));

    const UsbDeviceSnapshot bare = *UsbDeviceSnapshot::of({9, {}, {}, QStringLiteral("1"), {}});
    EXPECT_EQ(bare.deviceName, u"USB Device");
    EXPECT_EQ(bare.identifiers(), (QSet<QString>{QStringLiteral("usb device"), QStringLiteral("1")}))
        << "no pair forms without a vendor";
}

TEST_F(UsbTriggerTest, EachEventReachesTheKeysThatNameTheDeviceOrNone) {
    const auto all = devicesKey(Type::connected, QStringLiteral("s:"));
    const auto keyboard = devicesKey(Type::connected, QStringLiteral("sl:vid:4660"));
    const auto mouse = devicesKey(Type::connected, QStringLiteral("sl:mouse"));
    runTask(connected.update({all, keyboard, mouse}));
    usb.plug(kKeyboard);
    auto events = takeEvents(*connected.eventStream());
    ASSERT_EQ(events.size(), 2U);
    QSet<RuleTriggerSubscriptionKey> reached{events[0].subscriptionKey, events[1].subscriptionKey};
    EXPECT_EQ(reached, (QSet<RuleTriggerSubscriptionKey>{all, keyboard}));
    EXPECT_EQ(events[0].payload.values.at(QStringLiteral("trigger.input.usb-device-connected.vendorID")),
              RuleComponentValue::string(QStringLiteral("4660")));
    EXPECT_EQ(events[0].payload.values.at(QStringLiteral("trigger.input.usb-device-connected.deviceName")),
              RuleComponentValue::string(QStringLiteral("My Keyboard")));
}

TEST_F(UsbTriggerTest, DevicesPresentAtTheStartOnlyDisconnectWithTheirRecordedSnapshot) {
    usb.plug(kKeyboard);
    runTask(connected.update({devicesKey(Type::connected, QStringLiteral("s:"))}));
    runTask(disconnected.update({devicesKey(Type::disconnected, QStringLiteral("s:"))}));
    EXPECT_TRUE(takeEvents(*connected.eventStream()).empty());
    usb.unplug(kKeyboard.registryID);
    const auto events = takeEvents(*disconnected.eventStream());
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(events[0].payload.values.at(QStringLiteral("trigger.input.usb-device-disconnected.deviceName")),
              RuleComponentValue::string(QStringLiteral("My Keyboard")));
    EXPECT_EQ(
        events[0].payload.values.at(QStringLiteral("trigger.input.usb-device-disconnected.serialNumber")),
        RuleComponentValue::string(QStringLiteral("SN-1")));
    EXPECT_TRUE(takeEvents(*connected.eventStream()).empty()) << "the connected trigger ignores it";
}

TEST_F(UsbTriggerTest, ARepeatedAddIsOneConnectionAndTheLastUnsubscribeForgets) {
    runTask(connected.update({devicesKey(Type::connected, QStringLiteral("s:"))}));
    usb.plug(kKeyboard);
    emit usb.deviceAdded(kKeyboard);
    EXPECT_EQ(takeEvents(*connected.eventStream()).size(), 1U);
    runTask(connected.update({}));
    EXPECT_FALSE(usb.isWatching());
    EXPECT_TRUE(monitor->knownDevices().empty());
    runTask(connected.update({devicesKey(Type::connected, QStringLiteral("s:"))}));
    EXPECT_EQ(monitor->knownDevices().size(), 1U) << "recorded afresh, silently";
    EXPECT_TRUE(takeEvents(*connected.eventStream()).empty());
}

TEST_F(UsbTriggerTest, AWatchThatCannotStartFailsAndLeavesNothing) {
    usb.setStartable(false);
    try {
        runTask(connected.update({devicesKey(Type::connected, QStringLiteral("s:"))}));
        ADD_FAILURE() << "no failure";
    } catch (const RuleTriggerReconcileFailure& failure) {
        EXPECT_EQ(failure.code(), u"usb_monitor_start_failed");
        EXPECT_EQ(failure.message(), u"The USB device monitor could not be started.");
    }
    EXPECT_EQ(monitor->subscriptionCount(), 0U);
    EXPECT_TRUE(connected.activeSubscriptions().isEmpty());
}

TEST(UsbMonitorNumbers, HexadecimalTextBecomesDecimal) {
    EXPECT_EQ(decimalFromHexadecimal(QStringLiteral("1234")), u"4660");
    EXPECT_EQ(decimalFromHexadecimal(QStringLiteral("046d")), u"1133");
    EXPECT_EQ(decimalFromHexadecimal(QStringLiteral("")), u"");
    EXPECT_EQ(decimalFromHexadecimal(QStringLiteral("zz")), u"");
}

} // namespace
} // namespace mivo::test
