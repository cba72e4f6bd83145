#include "platform/linux/linux_permission_probe.h"
#include "platform/linux/linux_script_host.h"
#include "platform/linux/portal_appearance.h"
#include "platform/linux/system_clock.h"
#include "platform/notification_hub.h"
#include "platform/platform.h"
#include "platform/sim/memory_settings.h"
#include "shared/system_permissions.h"
#include "simulated_platform_fixture.h"
#include "support/task_helpers.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace mivo;
using namespace std::chrono_literals;
using Req = RuleSystemPermissionRequirement;
using Status = RuleSystemPermissionStatus;

namespace {

const QString kNotifications = QStringLiteral("org.freedesktop.Notifications");

// The real Linux services on the private session bus of the test command.
class NotificationPermission : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QDBusConnection::sessionBus().isConnected()) {
            GTEST_SKIP() << "needs a session bus (the test command provides a private one)";
        }
        // The stand-in of an earlier test process may hold the name until the bus notices
        // that process is gone.
        ASSERT_TRUE(test::detail::spinUntil(
            [] {
                return !QDBusConnection::sessionBus()
                            .interface()
                            ->isServiceRegistered(kNotifications)
                            .value();
            },
            5000ms))
            << "the private bus must start without a notification daemon";
        LinuxPermissionProbe::Options options;
        options.autostartFolder = config.filePath(QStringLiteral("autostart"));
        options.sessionBus = QDBusConnection::sessionBus();
        options.systemBus = QDBusConnection::systemBus();
        probe = std::make_unique<LinuxPermissionProbe>(clock, options);
        platform = Platform{.clock = &clock,
                            .settings = &settings,
                            .notifications = &hub,
                            .permissions = probe.get(),
                            .scripts = &scripts,
                            .appearance = &appearance};
        permissions = std::make_unique<SystemPermissions>(platform);
    }
    void TearDown() override {
        if (standIn) {
            standIn->unregisterService(kNotifications);
            standIn.reset();
            QDBusConnection::disconnectFromBus(QStringLiteral("notification-daemon-stand-in"));
        }
    }

    /// A notification daemon: another connection that owns the name.
    void startStandIn() {
        standIn = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(
            QDBusConnection::SessionBus, QStringLiteral("notification-daemon-stand-in")));
        ASSERT_TRUE(standIn->registerService(kNotifications));
    }

    Status readNotifications() { return test::runTask(permissions->access().currentNotificationSettings()); }

    QTemporaryDir config;
    SystemClock clock;
    MemorySettings settings;
    NotificationHub hub;
    LinuxScriptHost scripts;
    PortalAppearance appearance;
    std::unique_ptr<LinuxPermissionProbe> probe;
    Platform platform;
    std::unique_ptr<SystemPermissions> permissions;
    std::unique_ptr<QDBusConnection> standIn;
};

} // namespace

TEST_F(NotificationPermission, AllowedWhileADaemonOwnsTheName) {
    test::NotificationCounter changes(hub, QStringLiteral("systemPermissionStatusDidChange"));
    EXPECT_EQ(readNotifications(), Status::unsupported);
    test::runTask(permissions->cache().refreshStatuses({Req::notifications}));
    EXPECT_EQ(permissions->cache().signature({Req::notifications}), "notifications=unsupported");
    // Nothing to allow: a rule that needs the service says that none runs.
    const auto message = [&] {
        return permissions->cache().current({Req::notifications}).value(0).message;
    };
    EXPECT_EQ(message(), QStringLiteral("No notification service is running."));

    startStandIn();
    EXPECT_TRUE(test::detail::spinUntil([&] { return readNotifications() == Status::allowed; }, 5000ms))
        << "the daemon's arrival is seen without asking the bus again";
    test::runTask(permissions->cache().refreshStatuses({Req::notifications}));
    EXPECT_EQ(permissions->cache().signature({Req::notifications}), "notifications=allowed");
    EXPECT_EQ(message(), QString());

    standIn->unregisterService(kNotifications);
    EXPECT_TRUE(test::detail::spinUntil([&] { return readNotifications() == Status::unsupported; }, 5000ms));
    test::runTask(permissions->cache().refreshStatuses({Req::notifications}));
    EXPECT_EQ(permissions->cache().signature({Req::notifications}), "notifications=unsupported");
    EXPECT_EQ(message(), QStringLiteral("No notification service is running."));
    test::runQueuedCalls();
    EXPECT_GE(changes.count(), 2);
}

TEST_F(NotificationPermission, ADaemonAlreadyRunningIsReadAtStart) {
    startStandIn();
    LinuxPermissionProbe::Options options;
    options.autostartFolder = config.filePath(QStringLiteral("autostart"));
    options.sessionBus = QDBusConnection::sessionBus();
    LinuxPermissionProbe fresh(clock, options);
    test::runTask(fresh.settled());
    EXPECT_EQ(fresh.status(ProbedPermission::Notifications), ProbedStatus::Allowed);
}

TEST_F(NotificationPermission, ABusThatComesUpLaterIsFollowed) {
    startStandIn();
    LinuxPermissionProbe::Options options;
    options.autostartFolder = config.filePath(QStringLiteral("autostart"));
    LinuxPermissionProbe late(clock, options);
    test::runTask(late.settled());
    EXPECT_EQ(late.status(ProbedPermission::Notifications), ProbedStatus::Unsupported) << "no bus yet";
    late.attachSessionBus(QDBusConnection::sessionBus());
    EXPECT_TRUE(test::detail::spinUntil(
        [&] { return late.status(ProbedPermission::Notifications) == ProbedStatus::Allowed; }, 5000ms));
    standIn->unregisterService(kNotifications);
    EXPECT_TRUE(test::detail::spinUntil(
        [&] { return late.status(ProbedPermission::Notifications) == ProbedStatus::Unsupported; }, 5000ms))
        << "and its owner is watched from then on";
}

TEST_F(NotificationPermission, TheFullStateOnLinux) {
    permissions->cache().current(allRuleSystemPermissionRequirements());
    EXPECT_TRUE(test::detail::spinUntil(
        [&] { return !permissions->cache().signature().contains(QStringLiteral("checking")); }, 5000ms));
    const QString x11 = qEnvironmentVariableIsEmpty("DISPLAY") ? "unsupported" : "allowed";
    EXPECT_EQ(
        permissions->cache().signature(),
        "accessibility=" + x11 + "|bluetooth=" +
            (probe->status(ProbedPermission::Bluetooth) == ProbedStatus::Allowed ? "allowed"
                                                                                 : "unsupported") +
            "|launchAtLogin=denied|notifications=unsupported|screenRecording=" + x11 +
            "|automationSystemEvents=allowed|automationGoogleChrome=unsupported|automationSafari=unsupported|"
            "translationShortcut=unsupported|platform=0");
}
