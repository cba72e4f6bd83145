#include "model/catalog/trigger_keys.h"
#include "platform/linux/bluez_bluetooth_center.h"
#include "platform/linux/udisks_volume_monitor.h"
#include "platform/linux/upower_power_source.h"
#include "platform/private_system_bus.h"
#include "triggers/script_trigger_engine_fixture.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace mivo::test {
namespace {

/// The engine with the system-bus services in place of the simulated ones, each talking to a
/// dbusmock stand-in on a private bus.
class DevicePowerSystemTest : public ScriptTriggerEngineFixture {
protected:
    void SetUp() override { ASSERT_TRUE(system.isConnected()); }

    void TearDown() override {
        ScriptTriggerEngineFixture::TearDown();
        // The providers and monitors let go of the services before those go.
        engine.reset();
        commonVariables.reset();
    }

    /// Builds the common variables and the engine again over the platform as it is now.
    void rebuild() {
        engine.reset();
        commonVariables = std::make_unique<LiveCommonVariables>(platform);
        engine = makeEngine({recorder}, makeTriggerProviders({platform, dispatcher, *commonVariables}));
    }

    static AutomationRule triggerRule(const QString& componentKey,
                                      RuleComponentValue::Dictionary values = {}) {
        AutomationRule rule = ruleOf({nodeOf(RuleNodeKind::action, {instanceOf(kStepKey)})}, componentKey);
        rule.ruleData.instances = {instanceOf(RuleComponentKey(componentKey), std::move(values))};
        return rule;
    }

    void armListening(const AutomationRule& rule) {
        arm({rule});
        const RuleRuntimeStatus status = engine->runtime().statuses().value(rule.id);
        ASSERT_TRUE(status.isListening) << status.lastErrorCode.value_or(QString()).toStdString();
    }

    /// Runs a Python snippet with `bus`, the private system bus, against the stand-ins.
    void python(const QString& script) const {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import dbus\nbus = dbus.bus.BusConnection('%1')\n").arg(system.address()) +
                 script});
        ASSERT_TRUE(process.waitForFinished(10000));
        ASSERT_EQ(process.exitCode(), 0);
    }

    static QString textOf(const RecordingActionHandler::Run& run, const QString& key) {
        const auto found = run.event.payload.values.find(run.event.componentKey.rawValue() + u'.' + key);
        return found != run.event.payload.values.end() && found->second.asString() ? *found->second.asString()
                                                                                   : QString();
    }

    PrivateSystemBus system;
    UPowerPowerSource power;
    BluezBluetoothCenter bluetooth;
    UDisksVolumeMonitor volumes;
};

TEST_F(DevicePowerSystemTest, UPowerChangesRunThePowerRules) {
    ASSERT_TRUE(system.startTemplate(QStringLiteral("upower"), QStringLiteral("org.freedesktop.UPower"),
                                     QStringLiteral(R"({"OnBattery": false})")));
    python(QStringLiteral(
        "m = dbus.Interface(bus.get_object('org.freedesktop.UPower', '/org/freedesktop/UPower'), "
        "'org.freedesktop.DBus.Mock')\n"
        "m.AddDischargingBattery('mock_BAT', 'Battery', 21.0, 3600)\n"));
    power.attachSystemBus(system.bus());
    platform.power = &power;
    rebuild();

    const AutomationRule toBattery =
        triggerRule(TriggerKeys::systemPowerSourceChanged,
                    {{QStringLiteral("powerSource"), RuleComponentValue::string(QStringLiteral("battery"))}});
    const AutomationRule low = triggerRule(
        TriggerKeys::systemBatteryLevelChanged,
        {{QStringLiteral("batteryLevelCondition"),
          RuleComponentValue::dictionary(
              {{QStringLiteral("operator"), RuleComponentValue::string(QStringLiteral("fallsToOrBelow"))},
               {QStringLiteral("value"), RuleComponentValue::integer(20)}})}});
    arm({toBattery, low});
    for (const auto& rule : {toBattery, low}) {
        ASSERT_TRUE(engine->runtime().statuses().value(rule.id).isListening);
    }

    python(QStringLiteral("bus.get_object('org.freedesktop.UPower', '/org/freedesktop/UPower').Set("
                          "'org.freedesktop.UPower', 'OnBattery', True, "
                          "dbus_interface='org.freedesktop.DBus.Properties')\n"));
    auto runs = runsAfter(1);
    ASSERT_EQ(runs.size(), 1U);
    EXPECT_EQ(runs[0].ruleID, toBattery.id);
    EXPECT_EQ(textOf(runs[0], QStringLiteral("powerSource")), u"battery");

    python(QStringLiteral(
        "m = dbus.Interface(bus.get_object('org.freedesktop.UPower', '/org/freedesktop/UPower'), "
        "'org.freedesktop.DBus.Mock')\n"
        "m.SetDeviceProperties('/org/freedesktop/UPower/devices/mock_BAT', "
        "{'Energy': dbus.Double(20.0, variant_level=1)})\n"));
    runs = runsAfter(1);
    ASSERT_EQ(runs.size(), 1U);
    EXPECT_EQ(runs[0].ruleID, low.id);
    EXPECT_EQ(
        runs[0].event.payload.values.at(QStringLiteral("trigger.system.battery-level-changed.batteryLevel")),
        RuleComponentValue::integer(20));
}

TEST_F(DevicePowerSystemTest, WithoutUPowerThePowerRulesCannotListen) {
    power.attachSystemBus(system.bus());
    platform.power = &power;
    rebuild();
    const AutomationRule rule = triggerRule(TriggerKeys::systemPowerSourceChanged);
    arm({rule});
    EXPECT_FALSE(engine->runtime().statuses().value(rule.id).isListening);
}

TEST_F(DevicePowerSystemTest, ABluetoothConnectionRunsTheConnectedRule) {
    ASSERT_TRUE(system.startTemplate(QStringLiteral("bluez5"), QStringLiteral("org.bluez")));
    python(QStringLiteral("m = dbus.Interface(bus.get_object('org.bluez', '/'), 'org.bluez.Mock')\n"
                          "m.AddAdapter('hci0', 'my-computer')\n"
                          "m.AddDevice('hci0', '11:22:33:44:55:66', 'My Phone')\n"));
    bluetooth.attachSystemBus(system.bus());
    platform.bluetooth = &bluetooth;
    rebuild();
    const AutomationRule rule = triggerRule(TriggerKeys::systemBluetoothDeviceConnected);
    armListening(rule);

    python(QStringLiteral("m = dbus.Interface(bus.get_object('org.bluez', '/'), 'org.bluez.Mock')\n"
                          "m.ConnectDevice('hci0', '11:22:33:44:55:66')\n"));
    const auto runs = runsAfter(1);
    ASSERT_EQ(runs.size(), 1U);
    EXPECT_EQ(textOf(runs[0], QStringLiteral("deviceName")), u"My Phone");
    EXPECT_EQ(textOf(runs[0], QStringLiteral("deviceAddress")), u"11:22:33:44:55:66");
}

TEST_F(DevicePowerSystemTest, WithoutBluezTheBluetoothRuleCannotListen) {
    bluetooth.attachSystemBus(system.bus());
    platform.bluetooth = &bluetooth;
    rebuild();
    const AutomationRule rule = triggerRule(TriggerKeys::systemBluetoothDeviceConnected);
    arm({rule});
    const RuleRuntimeStatus status = engine->runtime().statuses().value(rule.id);
    EXPECT_FALSE(status.isListening);
    EXPECT_EQ(status.lastErrorCode.value_or(QString()), u"bluetooth_monitor_start_failed");
}

TEST_F(DevicePowerSystemTest, AFileSystemGainingAMountPointRunsTheMountedRule) {
    ASSERT_TRUE(system.startMock({QStringLiteral("-m"), QStringLiteral("org.freedesktop.UDisks2"),
                                  QStringLiteral("/org/freedesktop/UDisks2"),
                                  QStringLiteral("org.freedesktop.UDisks2.Manager")},
                                 QStringLiteral("org.freedesktop.UDisks2")));
    const QString volume = QStringLiteral("'/org/freedesktop/UDisks2/block_devices/sdb1'");
    python(
        QStringLiteral(
            "m = dbus.Interface(bus.get_object('org.freedesktop.UDisks2', '/org/freedesktop/UDisks2'), "
            "'org.freedesktop.DBus.Mock')\n"
            "m.AddObject(%1, 'org.freedesktop.UDisks2.Block', {'IdLabel': 'BACKUP'}, [])\n"
            "v = dbus.Interface(bus.get_object('org.freedesktop.UDisks2', %1), 'org.freedesktop.DBus.Mock')\n"
            "v.AddProperties('org.freedesktop.UDisks2.Filesystem', "
            "{'MountPoints': dbus.Array([], signature='ay')})\n")
            .arg(volume));
    volumes.attachSystemBus(system.bus());
    platform.volumes = &volumes;
    rebuild();
    const AutomationRule rule = triggerRule(TriggerKeys::inputVolumeMounted);
    armListening(rule);
    detail::spinUntil([] { return false; }, 500ms); // the monitor lists what is mounted now

    python(
        QStringLiteral(
            "v = dbus.Interface(bus.get_object('org.freedesktop.UDisks2', %1), 'org.freedesktop.DBus.Mock')\n"
            "v.UpdateProperties('org.freedesktop.UDisks2.Filesystem', {'MountPoints': "
            "dbus.Array([dbus.ByteArray(b'/media/me/BACKUP\\0')], signature='ay')})\n")
            .arg(volume));
    const auto runs = runsAfter(1);
    ASSERT_EQ(runs.size(), 1U);
    EXPECT_EQ(textOf(runs[0], QStringLiteral("volumeName")), u"BACKUP");
    EXPECT_EQ(textOf(runs[0], QStringLiteral("volumePath")), u"/media/me/BACKUP");
}

} // namespace
} // namespace mivo::test
