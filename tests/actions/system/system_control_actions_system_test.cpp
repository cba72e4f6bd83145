#include "../../platform/private_system_bus.h"
#include "../input/input_action_test_support.h"
#include "actions/system/lock_screen_action_handler.h"
#include "actions/system/power_state_action_handler.h"
#include "actions/system/sleep_computer_action_handler.h"
#include "actions/system/start_screen_saver_action_handler.h"
#include "platform/linux/bus_service_folders.h"
#include "platform/linux/logind_session_events.h"
#include "platform/linux/logind_system_control.h"
#include "platform/linux/system_clock.h"
#include "support/task_helpers.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <gtest/gtest.h>
#include <unistd.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;
using V = RuleLoggerLoggedValue;

const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kMock = QStringLiteral("org.freedesktop.DBus.Mock");
const QString kSessionID = QStringLiteral("c3");
const QString kSessionPath = QStringLiteral("/org/freedesktop/login1/session/c3");

QString qs(const char* text) { return QString::fromUtf8(text); }

/// How an action run on the real event loop ended.
struct Ended {
    QString ending;
    QString message;
    RuleLoggerDetails details;
};

/// Lock, restart, shut-down and sleep sent to python3-dbusmock's logind on a private system bus,
/// never to the machine's own.
class SystemControlActionsSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!systemBus.isConnected()) {
            GTEST_SKIP() << "No private bus: dbus-daemon is missing";
        }
        if (!startLogind()) {
            GTEST_SKIP() << "No stand-in logind: python3-dbusmock is missing";
        }
        m_savedAddress = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", systemBus.address().toUtf8());
        qputenv("XDG_SESSION_ID", kSessionID.toUtf8());
        events.attachSystemBus(systemBus.bus());
        control.attachSystemBus(systemBus.bus());
        ASSERT_TRUE(test::detail::spinUntil([&] { return !events.sessionPath().isEmpty(); }, 5000ms));
    }
    void TearDown() override {
        if (m_savedAddress.isEmpty()) {
            qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
        } else {
            qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_savedAddress);
        }
        qunsetenv("XDG_SESSION_ID");
    }

    bool startLogind(const QString& parameters = {}) {
        if (!systemBus.startTemplate(qs("logind"), kLogind, parameters)) {
            return false;
        }
        QDBusMessage add = QDBusMessage::createMethodCall(kLogind, kManagerPath, kMock, qs("AddSession"));
        add.setArguments({kSessionID, qs("seat0"), quint32(::getuid()), qs("user"), true});
        return systemBus.bus().call(add, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
    }

    /// Replaces a manager method of the stand-in with `code` (Python, as dbusmock runs it).
    void replaceManagerMethod(const char* method, const char* code) {
        QDBusMessage add = QDBusMessage::createMethodCall(kLogind, kManagerPath, kMock, qs("AddMethod"));
        add.setArguments({kManager, qs(method), qs("b"), QString(), qs(code)});
        ASSERT_EQ(systemBus.bus().call(add, QDBus::Block, 5000).type(), QDBusMessage::ReplyMessage);
    }

    /// The arguments of every call of `method` on the object at `path`, as the stand-in recorded them.
    QList<QVariantList> calls(const QString& path, const char* method) {
        QDBusMessage ask = QDBusMessage::createMethodCall(kLogind, path, kMock, qs("GetMethodCalls"));
        ask.setArguments({qs(method)});
        const QDBusMessage reply = systemBus.bus().call(ask, QDBus::Block, 5000);
        QList<QVariantList> made;
        if (reply.type() != QDBusMessage::ReplyMessage) {
            return made;
        }
        const QDBusArgument list = reply.arguments().constFirst().value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            quint64 time = 0;
            QVariantList arguments;
            list.beginStructure();
            list >> time;
            list.beginArray();
            while (!list.atEnd()) {
                QDBusVariant argument;
                list >> argument;
                arguments.append(argument.variant());
            }
            list.endArray();
            list.endStructure();
            made.append(arguments);
        }
        list.endArray();
        return made;
    }

    Ended run(const RuleActionHandler& handler) {
        RuleComponentCatalog catalog{{}, clock};
        Ended ended;
        try {
            const RuleActionExecutionResult result =
                test::runTask(handler.execute(test::inputActionContext(catalog, {})), 15000ms);
            ended.ending = result.outcome.reason().code;
            ended.details = result.logDetails;
        } catch (const RuleCodedError& error) {
            ended.ending = error.code();
            ended.message = error.message();
            ended.details = RuleLoggerErrorInfo::make(error).details;
        }
        return ended;
    }

    PowerStateActionHandler power(PowerStateOperation operation) {
        return {RuleComponentKey(PowerStateActionHandler::componentKeyText(operation)), operation,
                PowerStateActionHandler::requestThroughSystem(operation, control, clock),
                SessionNotificationWaiter::factory(events, &SessionEvents::willPowerOff, clock)};
    }
    SleepComputerActionHandler sleep() {
        return {SleepComputerActionHandler::requestSystemSleep(control, clock),
                SessionNotificationWaiter::factory(events, &SessionEvents::willSleep, clock)};
    }

    test::PrivateSystemBus systemBus;
    SystemClock clock;
    LogindSessionEvents events{clock};
    LogindSystemControl control{[this] {
        return events.sessionPath();
    }};
    QByteArray m_savedAddress;
};

TEST_F(SystemControlActionsSystemTest, LockLocksTheSessionNamedByTheEnvironment) {
    const Ended ended = run(LockScreenActionHandler(LockScreenActionHandler::sendLockScreenRequest(control)));
    EXPECT_EQ(ended.ending, qs("lock_screen_request_sent"));
    EXPECT_EQ(ended.details.at(qs("verification")).asObject()->at(qs("status")), V::string(qs("not_waited")));
    EXPECT_EQ(ended.details.at(qs("mechanism")), V::string(qs("org.freedesktop.login1.Session.Lock")));
    EXPECT_EQ(calls(kSessionPath, "Lock").size(), 1);
}

TEST_F(SystemControlActionsSystemTest, RestartIsConfirmedByTheShutdownAnnouncement) {
    replaceManagerMethod(
        "Reboot", "self.EmitSignal('org.freedesktop.login1.Manager', 'PrepareForShutdown', 'b', [True])");
    const Ended ended = run(power(PowerStateOperation::restart));
    EXPECT_EQ(ended.ending, qs("restart_computer_will_power_off_confirmed"));
    EXPECT_EQ(calls(kManagerPath, "Reboot"), QList<QVariantList>{QVariantList{false}});
}

TEST_F(SystemControlActionsSystemTest, ShutDownWithoutAnnouncementTimesOut) {
    const Ended ended = run(power(PowerStateOperation::shutDown));
    EXPECT_EQ(ended.ending, qs("shut_down_computer_verification_timed_out"));
    EXPECT_EQ(calls(kManagerPath, "PowerOff"), QList<QVariantList>{QVariantList{false}});
}

TEST_F(SystemControlActionsSystemTest, ARefusedRestartFailsAfterTheCall) {
    replaceManagerMethod("Reboot", "raise dbus.exceptions.DBusException('Not allowed', "
                                   "name='org.freedesktop.DBus.Error.AccessDenied')");
    const Ended ended = run(power(PowerStateOperation::restart));
    EXPECT_EQ(ended.ending, qs("restart_computer_request_failed"));
    EXPECT_EQ(ended.message, qs("The restart request failed."));
    EXPECT_EQ(ended.details.at(qs("apiCalled")), V::boolean(true));
    EXPECT_EQ(ended.details.at(qs("verification")).asObject()->at(qs("status")), V::string(qs("pending")));
}

TEST_F(SystemControlActionsSystemTest, SleepIsConfirmedByTheSleepAnnouncement) {
    replaceManagerMethod("Suspend",
                         "self.EmitSignal('org.freedesktop.login1.Manager', 'PrepareForSleep', 'b', [True])");
    const Ended ended = run(sleep());
    EXPECT_EQ(ended.ending, qs("sleep_computer_requested"));
    EXPECT_EQ(calls(kManagerPath, "Suspend"), QList<QVariantList>{QVariantList{false}});
}

TEST_F(SystemControlActionsSystemTest, AMachineThatCannotSleepIsNotAsked) {
    systemBus.stopMocks();
    ASSERT_TRUE(startLogind(qs(R"({"CanSuspend": "no"})")));
    const Ended ended = run(sleep());
    EXPECT_EQ(ended.ending, qs("sleep_computer_unavailable"));
    EXPECT_TRUE(calls(kManagerPath, "Suspend").isEmpty());
}

// The guard: a test without a system bus of its own never sends a power or lock request, even
// with a connection that would carry it.
TEST_F(SystemControlActionsSystemTest, TestsWithoutAPrivateSystemBusSendNothing) {
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("MIVO_TEST_TIER"));
    qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    EXPECT_EQ(test::runTask(control.lockSession()).status, SystemRequestAnswer::Status::unsupported);
    EXPECT_EQ(test::runTask(control.reboot()).status, SystemRequestAnswer::Status::unsupported);
    EXPECT_EQ(test::runTask(control.powerOff()).status, SystemRequestAnswer::Status::unsupported);
    EXPECT_EQ(test::runTask(control.suspend()).status, SystemRequestAnswer::Status::unsupported);
    for (const char* method : {"Reboot", "PowerOff", "Suspend"}) {
        EXPECT_TRUE(calls(kManagerPath, method).isEmpty()) << method;
    }
    EXPECT_TRUE(calls(kSessionPath, "Lock").isEmpty());
}

} // namespace
} // namespace mivo

namespace mivo {
namespace {

/// Runs Start Screen Saver through `control`, as the application composes it.
RuleActionExecutionResult startScreenSaver(LogindSystemControl& control, Clock& clock,
                                           std::chrono::milliseconds limit) {
    const auto running = StartScreenSaverActionHandler::runningThroughSystem(control);
    const StartScreenSaverActionHandler handler(
        StartScreenSaverActionHandler::startThroughSystem(control, clock), running,
        StartScreenSaverActionHandler::pollingVerification(running, clock));
    RuleComponentCatalog catalog{{}, clock};
    return test::runTask(handler.execute(test::inputActionContext(catalog, {})), limit);
}

// Without a screen-saver service on the session bus, the X server's own saver is started and
// its state read back.
TEST(ScreenSaverActionSystemTest, TheXServersSaverStarts) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        GTEST_SKIP() << "needs an X display (the test command provides one)";
    }
    SystemClock clock;
    LogindSystemControl control{[] {
        return QString();
    }};
    const RuleActionExecutionResult result = startScreenSaver(control, clock, 10000ms);
    EXPECT_EQ(result.outcome.reason().code, qs("screen_saver_started"));
    EXPECT_EQ(result.logDetails.at(qs("mechanism")), V::string(qs("xcb_force_screen_saver")));
    // Leave the display as the next test expects it.
    QProcess::execute(qs("xset"), {qs("s"), qs("reset")});
}

// A screen locker that the session bus starts on demand is the screen saver: the action goes
// to its SetActive (starting it), not to the X server's saver.
TEST(ScreenSaverActionSystemTest, ALockerTheBusStartsIsCalled) {
    const QString service = qs("org.freedesktop.ScreenSaver");
    test::PrivateSystemBus session(test::PrivateSystemBus::Starts::itsServices);
    ASSERT_TRUE(session.isConnected());
    ASSERT_TRUE(session.addStartableService(
        service, qs("/usr/bin/python3 -m dbusmock --template " MIVO_ACTIONS_TEST_DIR
                    "/system/screen_saver_stand_in.py")));
    SystemClock clock;
    LogindSystemControl control{[] {
        return QString();
    }};
    control.attachSessionBus(session.bus());
    ASSERT_TRUE(test::detail::spinUntil(
        [&] { return control.callNames().startScreenSaver == qs("org.freedesktop.ScreenSaver.SetActive"); },
        5000ms));
    EXPECT_EQ(session.ownerProcess(service), 0u) << "knowing that the bus can start it starts nothing";

    const RuleActionExecutionResult result = startScreenSaver(control, clock, 15000ms);
    EXPECT_EQ(result.outcome.reason().code, qs("screen_saver_started"));
    EXPECT_EQ(result.logDetails.at(qs("mechanism")), V::string(qs("org.freedesktop.ScreenSaver.SetActive")));
    QStringList setActive;
    for (const test::MockCall& call :
         test::mockCalls(session.bus(), service, qs("/org/freedesktop/ScreenSaver"))) {
        if (call.method == u"SetActive") {
            setActive.append(call.arguments.value(0).toBool() ? qs("true") : qs("false"));
        }
    }
    EXPECT_EQ(setActive, QStringList{qs("true")});
}

// A locker installed while Mivo runs: its service file appears, and the bus's service folders
// tell, so the action goes to it from then on rather than to the X server's saver.
TEST(ScreenSaverActionSystemTest, ALockerInstalledLaterIsCalledFromThenOn) {
    const QString service = qs("org.freedesktop.ScreenSaver");
    test::PrivateSystemBus session(test::PrivateSystemBus::Starts::itsServices);
    ASSERT_TRUE(session.isConnected());
    SystemClock clock;
    BusServiceFolders services(clock);
    LogindSystemControl control{[] {
        return QString();
    }};
    control.followBusServices(services);
    control.attachSessionBus(session.bus());
    services.attachBus(session.bus());
    ASSERT_TRUE(test::detail::spinUntil([&] { return services.folders().contains(session.servicesFolder()); },
                                        5000ms))
        << services.folders().join(u' ').toStdString();
    EXPECT_EQ(control.callNames().startScreenSaver, qs("xcb_force_screen_saver"));

    ASSERT_TRUE(
        session.placeServiceFile(service, qs("/usr/bin/python3 -m dbusmock --template " MIVO_ACTIONS_TEST_DIR
                                             "/system/screen_saver_stand_in.py")));
    EXPECT_TRUE(test::detail::spinUntil(
        [&] { return control.callNames().startScreenSaver == qs("org.freedesktop.ScreenSaver.SetActive"); },
        5000ms));
    EXPECT_EQ(session.ownerProcess(service), 0u) << "knowing that the bus can start it starts nothing";
}

} // namespace
} // namespace mivo
