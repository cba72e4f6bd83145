// GLib's headers name struct members "signals", which Qt defines away: they go first.
// clang-format off
#include <umockdev.h>
// clang-format on

#include "model/catalog/trigger_keys.h"
#include "platform/linux/udev_usb_monitor.h"
#include "triggers/script_trigger_engine_fixture.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>

namespace mivo::test {
namespace {

bool underUmockdev() { return qEnvironmentVariable("LD_PRELOAD").contains(u"umockdev"); }

/// The engine with the udev USB monitor, on umockdev's simulated sysfs and uevents. The test
/// needs umockdev's preload library: run plainly, it runs itself again under umockdev-wrapper.
class UsbDeviceSystemTest : public ScriptTriggerEngineFixture {
protected:
    void TearDown() override {
        ScriptTriggerEngineFixture::TearDown();
        engine.reset(); // the providers let go of the monitor before it goes
        if (m_testbed != nullptr) {
            g_object_unref(m_testbed);
        }
    }

    void useUdev() {
        m_testbed = umockdev_testbed_new();
        engine.reset();
        platform.usb = &usb;
        engine = makeEngine({recorder}, makeTriggerProviders({platform, dispatcher, *commonVariables}));
    }

    /// Plugs in a USB device; umockdev announces it with an "add" uevent.
    QString plug(const char* name, const char* vendor, const char* product) {
        gchar* path =
            umockdev_testbed_add_device(m_testbed, "usb", name, nullptr, "idVendor", vendor, "idProduct",
                                        product, "product", "My Keyboard", "serial", "K-1", nullptr,
                                        "DEVTYPE", "usb_device", "PRODUCT", "1234/5678/100", nullptr);
        const QString sysPath = QString::fromUtf8(path);
        g_free(path);
        return sysPath;
    }

    static AutomationRule usbRule(const QString& componentKey) {
        AutomationRule rule = ruleOf({nodeOf(RuleNodeKind::action, {instanceOf(kStepKey)})}, componentKey);
        rule.ruleData.instances = {instanceOf(RuleComponentKey(componentKey))};
        return rule;
    }

    UMockdevTestbed* m_testbed = nullptr;
    UdevUsbMonitor usb;
};

TEST_F(UsbDeviceSystemTest, PluggingAndUnpluggingRunTheUsbRules) {
    if (!underUmockdev()) {
        if (QStandardPaths::findExecutable(QStringLiteral("umockdev-wrapper")).isEmpty()) {
            GTEST_SKIP() << "umockdev-wrapper is not installed";
        }
        QProcess child;
        auto environment = QProcessEnvironment::systemEnvironment();
        // The preload library comes before the sanitizer's runtime; the order check would stop it.
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("verify_asan_link_order=0"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(
            QStringLiteral("umockdev-wrapper"),
            {QCoreApplication::applicationFilePath(),
             QStringLiteral("--gtest_filter=UsbDeviceSystemTest.PluggingAndUnpluggingRunTheUsbRules")});
        ASSERT_TRUE(child.waitForFinished(60000));
        const QByteArray output = child.readAll();
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
        return;
    }
    useUdev();
    plug("usb1", "abcd", "0001"); // present before the rules listen: silent
    const AutomationRule connected = usbRule(TriggerKeys::inputUsbDeviceConnected);
    const AutomationRule disconnected = usbRule(TriggerKeys::inputUsbDeviceDisconnected);
    arm({connected, disconnected});
    ASSERT_TRUE(engine->runtime().statuses().value(connected.id).isListening);
    EXPECT_TRUE(runsAfter(0).empty());

    const QString keyboard = plug("usb2", "1234", "5678");
    auto runs = runsAfter(1);
    ASSERT_EQ(runs.size(), 1U);
    EXPECT_EQ(runs[0].ruleID, connected.id);
    const auto& values = runs[0].event.payload.values;
    EXPECT_EQ(values.at(QStringLiteral("trigger.input.usb-device-connected.vendorID")),
              RuleComponentValue::string(QStringLiteral("4660")));
    EXPECT_EQ(values.at(QStringLiteral("trigger.input.usb-device-connected.productID")),
              RuleComponentValue::string(QStringLiteral("22136")));
    EXPECT_EQ(values.at(QStringLiteral("trigger.input.usb-device-connected.deviceName")),
              RuleComponentValue::string(QStringLiteral("My Keyboard")));

    umockdev_testbed_uevent(m_testbed, keyboard.toUtf8().constData(), "remove");
    runs = runsAfter(1);
    ASSERT_EQ(runs.size(), 1U);
    EXPECT_EQ(runs[0].ruleID, disconnected.id);
    EXPECT_EQ(
        runs[0].event.payload.values.at(QStringLiteral("trigger.input.usb-device-disconnected.serialNumber")),
        RuleComponentValue::string(QStringLiteral("K-1")));
}

} // namespace
} // namespace mivo::test
