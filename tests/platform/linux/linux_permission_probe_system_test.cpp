#include "platform/linux/linux_permission_probe.h"
#include "platform/linux/portal_appearance.h"
#include "platform/linux/system_clock.h"
#include "support/task_helpers.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace mivo;
using namespace std::chrono_literals;

namespace {

bool waitFor(const std::function<bool()>& condition) { return test::detail::spinUntil(condition, 5000ms); }

class LinuxProbe : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QDBusConnection::sessionBus().isConnected()) {
            GTEST_SKIP() << "needs a session bus (the test command provides a private one)";
        }
        LinuxPermissionProbe::Options options;
        options.autostartFolder = config.filePath(QStringLiteral("autostart"));
        options.sessionBus = QDBusConnection::sessionBus();
        options.systemBus = QDBusConnection::systemBus();
        probe = std::make_unique<LinuxPermissionProbe>(clock, options);
        test::runTask(probe->settled());
    }

    QString entryPath() const { return config.filePath(QStringLiteral("autostart/app.mivo.Mivo.desktop")); }
    void writeEntry(const QByteArray& content) {
        QDir().mkpath(config.filePath(QStringLiteral("autostart")));
        QFile file(entryPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    QTemporaryDir config;
    SystemClock clock;
    std::unique_ptr<LinuxPermissionProbe> probe;
};

} // namespace

TEST_F(LinuxProbe, InputAndScreenCaptureAreAllowedOnTheXServer) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        EXPECT_EQ(probe->status(ProbedPermission::Accessibility), ProbedStatus::Unsupported);
        EXPECT_EQ(probe->status(ProbedPermission::ScreenRecording), ProbedStatus::Unsupported);
        return;
    }
    // Xvfb offers XTest and XInput 2.
    EXPECT_EQ(probe->status(ProbedPermission::Accessibility), ProbedStatus::Allowed);
    EXPECT_EQ(probe->status(ProbedPermission::ScreenRecording), ProbedStatus::Allowed);
    EXPECT_EQ(probe->status(ProbedPermission::AutomationSystemEvents), ProbedStatus::Allowed);
    EXPECT_EQ(probe->status(ProbedPermission::AutomationGoogleChrome), ProbedStatus::Unsupported);
    EXPECT_EQ(probe->status(ProbedPermission::AutomationSafari), ProbedStatus::Unsupported);
    EXPECT_TRUE(test::runTask(probe->requestScreenCaptureAccess()));
}

TEST_F(LinuxProbe, LaunchAtLoginFollowsTheAutostartEntry) {
    EXPECT_EQ(probe->status(ProbedPermission::LaunchAtLogin), ProbedStatus::Denied);
    writeEntry("[Desktop Entry]\nType=Application\nExec=mivo\n");
    EXPECT_TRUE(waitFor([&] {
        return probe->status(ProbedPermission::LaunchAtLogin) == ProbedStatus::Allowed;
    })) << "a new entry (in a new folder) is seen";
    writeEntry("[Desktop Entry]\nType=Application\nExec=mivo\nHidden=true\n");
    EXPECT_TRUE(waitFor([&] {
        return probe->status(ProbedPermission::LaunchAtLogin) == ProbedStatus::Denied;
    })) << "a hidden entry is switched off";
    writeEntry("[Desktop Entry]\nType=Application\nExec=mivo\n");
    EXPECT_TRUE(
        waitFor([&] { return probe->status(ProbedPermission::LaunchAtLogin) == ProbedStatus::Allowed; }));
    QFile::remove(entryPath());
    EXPECT_TRUE(
        waitFor([&] { return probe->status(ProbedPermission::LaunchAtLogin) == ProbedStatus::Denied; }));
}

TEST(LinuxProbeWithoutConfigFolder, SeesAnEntryCreatedWithItsFolders) {
    // A new account: not even the configuration folder exists yet.
    QTemporaryDir home;
    const QString config = home.filePath(QStringLiteral("config"));
    LinuxPermissionProbe::Options options;
    options.autostartFolder = config + QStringLiteral("/autostart");
    SystemClock clock;
    LinuxPermissionProbe probe(clock, options);
    EXPECT_EQ(probe.status(ProbedPermission::LaunchAtLogin), ProbedStatus::Denied);

    ASSERT_TRUE(QDir().mkdir(config));
    test::detail::spinUntil([] { return false; }, 100ms);
    ASSERT_TRUE(QDir().mkdir(options.autostartFolder));
    test::detail::spinUntil([] { return false; }, 100ms);
    QFile file(options.autostartFolder + QStringLiteral("/app.mivo.Mivo.desktop"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Desktop Entry]\nType=Application\nExec=mivo\n");
    file.close();
    EXPECT_TRUE(
        waitFor([&] { return probe.status(ProbedPermission::LaunchAtLogin) == ProbedStatus::Allowed; }));
}

TEST_F(LinuxProbe, BluetoothNeedsBlueZOnTheSystemBus) {
    const auto bus = QDBusConnection::systemBus();
    const bool bluez = bus.isConnected() && bus.interface() &&
                       bus.interface()->isServiceRegistered(QStringLiteral("org.bluez")).value();
    EXPECT_EQ(probe->status(ProbedPermission::Bluetooth),
              bluez ? ProbedStatus::Allowed : ProbedStatus::Unsupported);
}

namespace {

// Stands in for the desktop portal's settings on the private session bus.
class PortalSettingsStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    uint colorScheme = 1;

public slots:
    QDBusVariant ReadOne(const QString& settingsNamespace, const QString& key) {
        if (settingsNamespace == u"org.freedesktop.appearance" && key == u"color-scheme") {
            return QDBusVariant(QVariant::fromValue(colorScheme));
        }
        return QDBusVariant(QVariant::fromValue(0u));
    }

signals:
    void SettingChanged(const QString& settingsNamespace, const QString& key, const QDBusVariant& value);
};

} // namespace

// Where gsettings cannot read the desktop's setting (no schemas here), the portal's is the
// appearance.
TEST(PortalAppearanceOnTheBus, ReadsAndFollowsTheColorScheme) {
    if (!QDBusConnection::sessionBus().isConnected()) {
        GTEST_SKIP() << "needs a session bus (the test command provides a private one)";
    }
    QTemporaryDir noSchemas;
    const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_DIRS", noSchemas.path().toUtf8());
    qputenv("XDG_DATA_HOME", noSchemas.path().toUtf8());
    const auto restore = qScopeGuard([&] {
        for (const auto& [name, saved] :
             {std::pair{"XDG_DATA_DIRS", dataDirs}, std::pair{"XDG_DATA_HOME", dataHome}}) {
            if (saved.isEmpty()) {
                qunsetenv(name);
            } else {
                qputenv(name, saved);
            }
        }
    });
    auto portalBus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal-stand-in"));
    PortalSettingsStandIn standIn;
    ASSERT_TRUE(
        portalBus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &standIn,
                                 QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    ASSERT_TRUE(portalBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

    PortalAppearance appearance(QDBusConnection::sessionBus(), nullptr);
    EXPECT_TRUE(waitFor([&] { return appearance.usesDarkAppearance(); })) << "prefer dark reads as dark";
    int changes = 0;
    QObject::connect(&appearance, &Appearance::darkAppearanceChanged, [&](bool) { ++changes; });
    emit standIn.SettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                                QDBusVariant(QVariant::fromValue(0u)));
    EXPECT_TRUE(waitFor([&] { return !appearance.usesDarkAppearance(); }));
    emit standIn.SettingChanged(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme"),
                                QDBusVariant(QVariant::fromValue(1u)));
    test::detail::spinUntil([] { return false; }, 200ms);
    EXPECT_FALSE(appearance.usesDarkAppearance()) << "other settings are not the appearance";

    // Another client on the bus cannot pass itself off as the portal.
    auto spoofBus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal-spoof"));
    PortalSettingsStandIn spoof;
    ASSERT_TRUE(spoofBus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &spoof,
                                        QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    emit spoof.SettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                              QDBusVariant(QVariant::fromValue(1u)));
    test::detail::spinUntil([] { return false; }, 200ms);
    EXPECT_FALSE(appearance.usesDarkAppearance());
    EXPECT_EQ(changes, 1);
    spoofBus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
    QDBusConnection::disconnectFromBus(QStringLiteral("portal-spoof"));

    portalBus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    portalBus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
    QDBusConnection::disconnectFromBus(QStringLiteral("portal-stand-in"));
}

#include "linux_permission_probe_system_test.moc"
