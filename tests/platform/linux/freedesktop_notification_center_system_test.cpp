#include "platform/linux/bus_service_folders.h"
#include "platform/linux/freedesktop_notification_center.h"
#include "platform/linux/linux_permission_probe.h"
#include "platform/linux/system_clock.h"
#include "platform/private_system_bus.h"
#include "platform/rule_coded_error.h"
#include "platform/sim/simulated_clock.h"
#include "support/task_helpers.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDir>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;

const QString kService = QStringLiteral("org.freedesktop.Notifications");

/// What one Notify call carried, as the stand-in recorded it.
struct Notified {
    QString application;
    uint replaces = 0;
    QString title;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int timeout = 0;
};

/// Notifications posted to dbusmock's notification daemon on a private bus.
class FreedesktopNotificationCenterSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!bus.isConnected()) {
            GTEST_SKIP() << "no private bus";
        }
    }
    void startDaemon(const char* capabilities) {
        ASSERT_TRUE(bus.startTemplate(
            QStringLiteral("notification_daemon"), kService,
            QStringLiteral("{\"capabilities\": \"%1\"}").arg(QString::fromUtf8(capabilities))));
        center.attachSessionBus(bus.bus());
    }

    /// The Notify calls the stand-in received, in order (a blocking call: test code only).
    std::vector<Notified> notified() {
        QString error;
        const QList<test::MockCall> recorded =
            test::mockCalls(bus.bus(), kService, QStringLiteral("/org/freedesktop/Notifications"), &error);
        std::vector<Notified> calls;
        if (!error.isEmpty()) {
            ADD_FAILURE() << error.toStdString();
            return calls;
        }
        for (const test::MockCall& recordedCall : recorded) {
            const QVariantList& arguments = recordedCall.arguments;
            if (recordedCall.method != QStringLiteral("Notify") || arguments.size() != 8) {
                continue;
            }
            Notified call{arguments[0].toString(), arguments[1].toUInt(),       arguments[3].toString(),
                          arguments[4].toString(), arguments[5].toStringList(), {},
                          arguments[7].toInt()};
            if (arguments[6].canConvert<QDBusArgument>()) {
                call.hints = qdbus_cast<QVariantMap>(arguments[6].value<QDBusArgument>());
            } else {
                call.hints = arguments[6].toMap();
            }
            calls.push_back(call);
        }
        return calls;
    }

    test::PrivateSystemBus bus;
    SimulatedClock clock;
    FreedesktopNotificationCenter center{clock};
};

TEST_F(FreedesktopNotificationCenterSystemTest, EachPostIsANewNotificationWithItsSoundHints) {
    startDaemon("body body-markup");
    EXPECT_TRUE(test::runTask(center.isAvailable()));
    test::runTask(center.post({QStringLiteral("Build"), QStringLiteral("<b>x</b> & more"), true}));
    test::runTask(center.post({QStringLiteral("Quiet"), QStringLiteral("done"), false}));

    const std::vector<Notified> calls = notified();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].application, QStringLiteral("Mivo"));
    EXPECT_EQ(calls[0].replaces, 0u);
    EXPECT_EQ(calls[0].title, QStringLiteral("Build"));
    EXPECT_EQ(calls[0].body, QStringLiteral("&lt;b&gt;x&lt;/b&gt; &amp; more"));
    EXPECT_TRUE(calls[0].actions.isEmpty());
    EXPECT_EQ(calls[0].hints,
              (QVariantMap{{QStringLiteral("sound-name"), QStringLiteral("message-new-instant")}}));
    EXPECT_EQ(calls[0].timeout, -1);
    EXPECT_EQ(calls[1].title, QStringLiteral("Quiet"));
    EXPECT_EQ(calls[1].replaces, 0u);
    EXPECT_EQ(calls[1].hints, (QVariantMap{{QStringLiteral("suppress-sound"), true}}));
}

TEST_F(FreedesktopNotificationCenterSystemTest, APlainTextServerGetsTheBodyUnchanged) {
    startDaemon("body");
    test::runTask(center.post({QStringLiteral("Build"), QStringLiteral("<b>x</b>"), false}));
    const std::vector<Notified> calls = notified();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].body, QStringLiteral("<b>x</b>"));
}

TEST_F(FreedesktopNotificationCenterSystemTest, WithoutAServiceNothingIsAvailableAndPostingFails) {
    center.attachSessionBus(bus.bus());
    EXPECT_FALSE(test::runTask(center.isAvailable()));
    try {
        test::runTask(center.post({QStringLiteral("Build"), QStringLiteral("done"), false}));
        ADD_FAILURE() << "posted without a service";
    } catch (const RuleCodedError& error) {
        EXPECT_EQ(error.code(), QStringLiteral("notification_delivery_failed"));
        EXPECT_FALSE(error.details().value(QStringLiteral("errorName")).toString().isEmpty());
    }
}

// A plain window manager's desktop: the bus starts the notification daemon on the first call
// to it. Notifications count as available while none runs, and a post starts it.
TEST(StartableNotificationDaemonSystemTest, CountsAsAvailableAndThePostStartsIt) {
    test::PrivateSystemBus bus(test::PrivateSystemBus::Starts::itsServices);
    ASSERT_TRUE(bus.isConnected());
    ASSERT_TRUE(bus.addStartableService(
        kService, QStringLiteral("/usr/bin/python3 -m dbusmock --template notification_daemon")));
    const auto running = [&] {
        return bus.ownerProcess(kService) != 0;
    };
    const auto titles = [&] {
        QStringList shown;
        QString error;
        for (const test::MockCall& call :
             test::mockCalls(bus.bus(), kService, QStringLiteral("/org/freedesktop/Notifications"), &error)) {
            if (call.method == u"Notify" && call.arguments.size() == 8) {
                shown.append(call.arguments[3].toString());
            }
        }
        EXPECT_EQ(error, QString());
        return shown;
    };

    SimulatedClock clock;
    QTemporaryDir config;
    LinuxPermissionProbe::Options options;
    options.autostartFolder = config.filePath(QStringLiteral("autostart"));
    options.sessionBus = bus.bus();
    LinuxPermissionProbe probe(clock, options);
    test::runTask(probe.settled());
    EXPECT_EQ(probe.status(ProbedPermission::Notifications), ProbedStatus::Allowed);
    EXPECT_EQ(probe.statusMessage(ProbedPermission::Notifications), QString());
    FreedesktopNotificationCenter center(clock);
    center.attachSessionBus(bus.bus());
    EXPECT_TRUE(test::runTask(center.isAvailable()));
    EXPECT_FALSE(running()) << "asking starts nothing";

    test::runTask(center.post({QStringLiteral("Build"), QStringLiteral("done"), false}), 15s);
    EXPECT_TRUE(running());
    EXPECT_EQ(titles(), QStringList{QStringLiteral("Build")});

    // The daemon ends (as one that quits when idle does): the next post starts it again.
    ::kill(pid_t(bus.ownerProcess(kService)), SIGTERM);
    ASSERT_TRUE(test::detail::spinUntil([&] { return !running(); }, 5000ms));
    EXPECT_TRUE(test::runTask(center.isAvailable()));
    test::runTask(center.post({QStringLiteral("Again"), QStringLiteral("done"), false}), 15s);
    EXPECT_EQ(titles(), QStringList{QStringLiteral("Again")});
    EXPECT_EQ(probe.status(ProbedPermission::Notifications), ProbedStatus::Allowed);

    // Uninstalled: it ends and the bus can start none.
    ASSERT_TRUE(bus.removeStartableService(kService));
    ::kill(pid_t(bus.ownerProcess(kService)), SIGTERM);
    EXPECT_TRUE(test::detail::spinUntil(
        [&] { return probe.status(ProbedPermission::Notifications) == ProbedStatus::Unsupported; }, 5000ms));
    EXPECT_EQ(probe.statusMessage(ProbedPermission::Notifications),
              QStringLiteral("No notification service is running."));
    EXPECT_FALSE(test::runTask(center.isAvailable()));
}

// A service file removed, or added back, while no daemon runs changes no owner on the bus: the
// probe learns of it from the centre's own question, which a run asks.
TEST(StartableNotificationDaemonSystemTest, AServiceFileChangedWhileNoneRunsIsSeenByTheNextRun) {
    test::PrivateSystemBus bus(test::PrivateSystemBus::Starts::itsServices);
    ASSERT_TRUE(bus.isConnected());
    const QString exec = QStringLiteral("/usr/bin/python3 -m dbusmock --template notification_daemon");
    ASSERT_TRUE(bus.addStartableService(kService, exec));
    SimulatedClock clock;
    QTemporaryDir config;
    LinuxPermissionProbe::Options options;
    options.autostartFolder = config.filePath(QStringLiteral("autostart"));
    options.sessionBus = bus.bus();
    LinuxPermissionProbe probe(clock, options);
    FreedesktopNotificationCenter center(clock);
    center.attachSessionBus(bus.bus());
    probe.followNotificationCenter(center);
    test::runTask(probe.settled());
    ASSERT_EQ(probe.status(ProbedPermission::Notifications), ProbedStatus::Allowed);

    ASSERT_TRUE(bus.removeStartableService(kService));
    EXPECT_FALSE(test::runTask(center.isAvailable()));
    EXPECT_EQ(bus.ownerProcess(kService), 0u) << "nothing ran meanwhile";
    EXPECT_EQ(probe.status(ProbedPermission::Notifications), ProbedStatus::Unsupported);
    EXPECT_EQ(probe.statusMessage(ProbedPermission::Notifications),
              QStringLiteral("No notification service is running."));
    EXPECT_EQ(center.unavailability(), NotificationCenter::Unavailability::noService);

    ASSERT_TRUE(bus.addStartableService(kService, exec));
    EXPECT_TRUE(test::runTask(center.isAvailable()));
    EXPECT_EQ(probe.status(ProbedPermission::Notifications), ProbedStatus::Allowed);
    EXPECT_EQ(probe.statusMessage(ProbedPermission::Notifications), QString());
}

// A run found the service gone; then its file is put back (a daemon installed) while none runs,
// and the bus is left to notice it itself. No run comes to ask: the bus's service folders tell
// the probe, and the state, the rule's mark with it, is allowed again. Also where the folder
// went too and comes back with the file.
TEST(StartableNotificationDaemonSystemTest, AServiceFilePutBackIsSeenWithoutARun) {
    const QString exec = QStringLiteral("/usr/bin/python3 -m dbusmock --template notification_daemon");
    for (const bool folderGoesToo : {false, true}) {
        SCOPED_TRACE(folderGoesToo ? "the folder goes too" : "the file alone goes");
        test::PrivateSystemBus bus(test::PrivateSystemBus::Starts::itsServices);
        ASSERT_TRUE(bus.isConnected());
        ASSERT_TRUE(bus.addStartableService(kService, exec));
        SystemClock clock;
        QTemporaryDir config;
        LinuxPermissionProbe::Options options;
        options.autostartFolder = config.filePath(QStringLiteral("autostart"));
        options.sessionBus = bus.bus();
        LinuxPermissionProbe probe(clock, options);
        FreedesktopNotificationCenter center(clock);
        center.attachSessionBus(bus.bus());
        probe.followNotificationCenter(center);
        BusServiceFolders services(clock);
        probe.followBusServices(services);
        services.attachBus(bus.bus());
        ASSERT_TRUE(test::detail::spinUntil([&] { return services.folders().contains(bus.servicesFolder()); },
                                            5000ms))
            << services.folders().join(u' ').toStdString();
        test::runTask(probe.settled());
        ASSERT_EQ(probe.status(ProbedPermission::Notifications), ProbedStatus::Allowed);

        ASSERT_TRUE(bus.removeStartableService(kService));
        if (folderGoesToo) {
            ASSERT_TRUE(QDir(bus.servicesFolder()).removeRecursively());
        }
        EXPECT_FALSE(test::runTask(center.isAvailable()));
        EXPECT_EQ(probe.status(ProbedPermission::Notifications), ProbedStatus::Unsupported);

        ASSERT_TRUE(bus.placeServiceFile(kService, exec));
        EXPECT_TRUE(test::detail::spinUntil(
            [&] { return probe.status(ProbedPermission::Notifications) == ProbedStatus::Allowed; }, 5000ms));
        EXPECT_EQ(probe.statusMessage(ProbedPermission::Notifications), QString());
        EXPECT_EQ(bus.ownerProcess(kService), 0u) << "learning of it starts nothing";
    }
}

} // namespace
} // namespace mivo
