#include "app_process_support.h"
#include "platform/instance_lock.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <unistd.h>

namespace mivo::test {

/// Mivo's script-command object as a stand-in on the session bus, on a thread and a bus
/// connection of its own (the test waits for the command on the main thread). It records each
/// call, and answers a parameter that names an error with that error.
class ScriptCommandStandIn final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.mivo.Mivo")
public:
    struct Call {
        QString kind;
        QString parameter;
        QString payload;
    };
    QList<Call> calls() const {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }
    /// Every call of either method, in order: "Trigger(kind, parameter, payload)" or
    /// "OpenUrls(link, …)".
    QStringList received() const {
        QMutexLocker lock(&m_mutex);
        return m_received;
    }

public slots:
    Q_SCRIPTABLE void Trigger(const QString& kind, const QString& parameter, const QString& payload) {
        {
            QMutexLocker lock(&m_mutex);
            m_calls.append({kind, parameter, payload});
            m_received.append(QStringLiteral("Trigger(%1, %2, %3)").arg(kind, parameter, payload));
        }
        if (parameter.contains(u'.')) {
            sendErrorReply(parameter, QStringLiteral("Said by the stand-in."));
        }
    }
    Q_SCRIPTABLE void OpenUrls(const QStringList& urls) {
        QMutexLocker lock(&m_mutex);
        m_received.append(QStringLiteral("OpenUrls(%1)").arg(urls.join(QStringLiteral(", "))));
    }

private:
    mutable QMutex m_mutex;
    QList<Call> m_calls;
    QStringList m_received;
};

/// The stand-in as the running Mivo on the bus at `address`, on a thread and a bus connection
/// of its own, for the life of this object.
class RunningStandIn final {
public:
    explicit RunningStandIn(const QString& address)
        : m_bus(QDBusConnection::connectToBus(address, QStringLiteral("mivo-stand-in"))) {
        registered = m_bus.registerObject(QStringLiteral("/app/mivo/Mivo"), m_standIn,
                                          QDBusConnection::ExportScriptableSlots);
        m_thread.start();
        m_standIn->moveToThread(&m_thread);
        registered = registered && m_bus.registerService(QStringLiteral("app.mivo.Mivo"));
    }
    ~RunningStandIn() {
        m_bus.unregisterService(QStringLiteral("app.mivo.Mivo"));
        m_bus.unregisterObject(QStringLiteral("/app/mivo/Mivo"));
        ScriptCommandStandIn* standIn = m_standIn;
        QMetaObject::invokeMethod(
            standIn, [standIn] { delete standIn; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
        QDBusConnection::disconnectFromBus(QStringLiteral("mivo-stand-in"));
    }
    RunningStandIn(const RunningStandIn&) = delete;
    RunningStandIn& operator=(const RunningStandIn&) = delete;

    const ScriptCommandStandIn& standIn() const { return *m_standIn; }

    /// Whether it holds the object and Mivo's name.
    bool registered = false;

private:
    QDBusConnection m_bus;
    QThread m_thread;
    ScriptCommandStandIn* m_standIn = new ScriptCommandStandIn;
};

namespace {

/// A session bus of its own listening at `socket`, as a desktop whose bus runs per user keeps it
/// at $XDG_RUNTIME_DIR/bus, for the life of this object.
class UserBus final {
public:
    explicit UserBus(const QString& socket) {
        const QString config = socket + QStringLiteral(".conf");
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)) {
            return;
        }
        file.write(QStringLiteral(
                       "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                       " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                       "<busconfig><type>session</type><listen>unix:path=%1</listen>"
                       "<auth>EXTERNAL</auth><policy context=\"default\">"
                       "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                       "<allow own=\"*\"/></policy></busconfig>\n")
                       .arg(socket)
                       .toUtf8());
        file.close();
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--nofork"), QStringLiteral("--print-address"),
                        QStringLiteral("--config-file=") + config});
        // The address is printed once the bus listens (a warning on standard error may come first).
        QByteArray printed;
        if (m_daemon.waitForStarted(10000)) {
            while (!printed.contains('\n') && m_daemon.waitForReadyRead(20000)) {
                printed += m_daemon.readAllStandardOutput();
            }
        }
        m_started = printed.startsWith("unix:");
    }
    ~UserBus() {
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }
    UserBus(const UserBus&) = delete;
    UserBus& operator=(const UserBus&) = delete;

    bool started() const { return m_started; }

private:
    QProcess m_daemon;
    bool m_started = false;
};

struct Answer {
    int exitCode = -1;
    QString standardOutput;
    QString standardError;
};

/// Where the started `mivo` writes its standard output: read by the test, a full disk, or nowhere
/// (the descriptor closed).
enum class Output { read, full, closed };

/// Runs the built `mivo` with `arguments`; a start that does not end within 20 s is killed and
/// reads as exit code -1.
Answer runMivo(const QProcessEnvironment& env, const QStringList& arguments, Output output = Output::read) {
    QProcess process;
    process.setProcessEnvironment(env);
    if (output == Output::full) {
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
    } else if (output == Output::closed) {
        process.setChildProcessModifier([] { ::close(STDOUT_FILENO); });
    }
    process.start(MIVO_BINARY, arguments);
    Answer answer;
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
    } else if (process.exitStatus() == QProcess::NormalExit) {
        answer.exitCode = process.exitCode();
    }
    answer.standardOutput = QString::fromUtf8(process.readAllStandardOutput());
    answer.standardError = QString::fromUtf8(process.readAllStandardError());
    return answer;
}

TEST(CommandLine, HelpAndVersionAnswerWithOrWithoutADisplayAndStartNothing) {
    QTemporaryDir home;
    const QProcessEnvironment withDisplay = applicationEnvironment(home.path(), "linux");
    QProcessEnvironment withoutDisplay = withDisplay;
    withoutDisplay.remove(QStringLiteral("DISPLAY"));
    withoutDisplay.remove(QStringLiteral("WAYLAND_DISPLAY"));
    const struct {
        QStringList arguments;
        /// What the standard output must match.
        const char* printed;
    } cases[] = {
        {{QStringLiteral("--help")}, R"(^Usage: mivo .*--version)"},
        {{QStringLiteral("-h")}, R"(^Usage: mivo )"},
        {{QStringLiteral("--version")}, R"(^mivo \d+\.\d+\.\d+\n$)"},
        {{QStringLiteral("-v")}, R"(^mivo \d+\.\d+\.\d+\n$)"},
        // Named as typed, not by the folders it was found in; only the kinds that run here.
        {{QStringLiteral("trigger"), QStringLiteral("--help")},
         R"(^Usage: mivo \[options\] trigger .*--kind <kind> +shell or python\..*--payload)"},
        // The verb's options stand on either side of it.
        {{QStringLiteral("--help"), QStringLiteral("trigger")}, R"(^Usage: mivo \[options\] trigger )"},
    };
    for (const QProcessEnvironment& env : {withDisplay, withoutDisplay}) {
        for (const auto& c : cases) {
            const Answer answer = runMivo(env, c.arguments);
            const std::string asked = c.arguments.join(u' ').toStdString();
            EXPECT_EQ(answer.exitCode, 0) << asked << ": " << answer.standardError.toStdString();
            const QRegularExpression printed(QString::fromUtf8(c.printed),
                                             QRegularExpression::DotMatchesEverythingOption);
            EXPECT_TRUE(printed.match(answer.standardOutput).hasMatch())
                << asked << ": " << answer.standardOutput.toStdString();
            EXPECT_TRUE(answer.standardError.isEmpty())
                << asked << ": " << answer.standardError.toStdString();
            EXPECT_FALSE(answer.standardOutput.contains(QStringLiteral("apple-script"))) << asked;
        }
    }
    // A kind that has no counterpart here is refused before anything is sent.
    const Answer refused = runMivo(withoutDisplay, {QStringLiteral("trigger"), QStringLiteral("--kind"),
                                                    QStringLiteral("apple-script"), QStringLiteral("rule")});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.standardError,
              QString::fromUtf8("mivo trigger: Unknown kind “apple-script”; use shell or python.\n"));
    // The verb reads its arguments as the application reads options; what is wrong is said in
    // one line, and without a bus nothing is sent.
    QProcessEnvironment withoutBus = withoutDisplay;
    withoutBus.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    const struct {
        QStringList arguments;
        const char* said;
    } verbCases[] = {
        {{QStringLiteral("--kind")}, "Missing value after \u201c--kind\u201d."},
        {{QStringLiteral("--kind=shell"), QStringLiteral("--colour")},
         "Unknown option \u201c--colour\u201d."},
        {{QStringLiteral("-xh")}, "Unknown option \u201c-x\u201d."},
        {{QStringLiteral("--bogus=1"), QStringLiteral("-y")},
         "Unknown options: \u201c--bogus\u201d, \u201c-y\u201d."},
        {{QStringLiteral("--help=yes")}, "Unexpected value after \u201c--help\u201d."},
        {{QStringLiteral("--kind"), QStringLiteral("shell"), QStringLiteral("a"), QStringLiteral("b")},
         "Give at most one parameter."},
        {{QStringLiteral("rule")}, "Give --kind shell or python."},
        {{QStringLiteral("--kind=python"), QStringLiteral("--payload"), QStringLiteral("{}"),
          QStringLiteral("--"), QStringLiteral("-rule")},
         // Without an address, a user bus or a display to find one for: no bus, not no Mivo.
         "There is no session bus (DBUS_SESSION_BUS_ADDRESS is not set, no bus listens at "
         "$XDG_RUNTIME_DIR/bus, and there is no X display to find one for)."},
    };
    for (const auto& c : verbCases) {
        const Answer answer = runMivo(withoutBus, QStringList{QStringLiteral("trigger")} + c.arguments);
        const std::string asked = c.arguments.join(u' ').toStdString();
        EXPECT_EQ(answer.exitCode, 1) << asked;
        EXPECT_EQ(answer.standardError, QStringLiteral("mivo trigger: %1\n").arg(QString::fromUtf8(c.said)))
            << asked;
        EXPECT_TRUE(answer.standardOutput.isEmpty()) << asked;
    }
    // Nothing of the application was started: no folder of its own was made.
    EXPECT_FALSE(QDir(home.path()).exists(QStringLiteral("data/Mivo")));
}

// Help and version that could not be written (a full disk, a closed output) end with exit code 1
// and say why, as GNU's programs do, so that a script learns that the output is lost.
TEST(CommandLine, HelpAndVersionThatCannotBeWrittenFail) {
    QTemporaryDir home;
    QProcessEnvironment env = applicationEnvironment(home.path(), "linux");
    env.remove(QStringLiteral("DISPLAY"));
    const struct {
        QStringList arguments;
        Output output;
        const char* said;
    } cases[] = {
        {{QStringLiteral("--help")}, Output::full, "mivo: write error: No space left on device\n"},
        {{QStringLiteral("--version")}, Output::full, "mivo: write error: No space left on device\n"},
        {{QStringLiteral("-v")}, Output::closed, "mivo: write error: Bad file descriptor\n"},
        {{QStringLiteral("trigger"), QStringLiteral("-h")},
         Output::full,
         "mivo trigger: write error: No space left on device\n"},
        {{QStringLiteral("trigger"), QStringLiteral("--help")},
         Output::closed,
         "mivo trigger: write error: Bad file descriptor\n"},
    };
    for (const auto& c : cases) {
        const Answer answer = runMivo(env, c.arguments, c.output);
        const std::string asked = c.arguments.join(u' ').toStdString();
        EXPECT_EQ(answer.exitCode, 1) << asked;
        EXPECT_EQ(answer.standardError.toStdString(), c.said) << asked;
    }
}

TEST(CommandLine, TheTriggerVerbCallsMivoOnTheSessionBusAndSaysWhatItAnswered) {
    QTemporaryDir home;
    const QProcessEnvironment env = applicationEnvironment(home.path(), "linux");
    const QString address = env.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    if (address.isEmpty()) {
        GTEST_SKIP() << "needs a session bus (the test command provides one)";
    }
    const auto trigger = [&env](const QString& busAddress, const QString& parameter) {
        QProcessEnvironment called = env;
        called.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        return runMivo(called, {QStringLiteral("trigger"), QStringLiteral("--kind=python"),
                                QStringLiteral("--payload"), QStringLiteral(R"({"n": "ü"})"), parameter});
    };
    // Nobody holds Mivo's name yet.
    const Answer alone = trigger(address, QStringLiteral("rule"));
    EXPECT_EQ(alone.exitCode, 1);
    EXPECT_EQ(alone.standardError, QStringLiteral("mivo trigger: Mivo is not running on the session bus.\n"));

    const RunningStandIn running(address);
    ASSERT_TRUE(running.registered);
    const ScriptCommandStandIn* standIn = &running.standIn();

    // The same calls on the address as given, with its characters escaped, and behind an entry
    // of another transport (which takes the D-Bus library's way).
    QString escaped;
    const qsizetype colon = address.indexOf(u':');
    for (qsizetype i = 0; i < address.size(); ++i) {
        const QChar c = address[i];
        escaped += i > colon && c == u'/' ? QStringLiteral("%2f") : QString(c);
    }
    const QString addresses[] = {address, escaped, QStringLiteral("tcp:host=127.0.0.1,port=9;") + address};
    const struct {
        QString parameter;
        int exitCode;
        const char* said;
    } cases[] = {
        {QStringLiteral("rule"), 0, ""},
        // Mivo's refusals are told as they are; any other error means no Mivo takes calls.
        {QStringLiteral("app.mivo.Mivo.Error.Refused"), 1, "mivo trigger: Said by the stand-in.\n"},
        {QStringLiteral("app.mivo.Mivo.Error.AccessDenied"), 1, "mivo trigger: Said by the stand-in.\n"},
        {QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), 1,
         "mivo trigger: Mivo is not running on the session bus.\n"},
    };
    int expectedCalls = 0;
    for (const QString& busAddress : addresses) {
        for (const auto& c : cases) {
            const std::string asked = (busAddress + u' ' + c.parameter).toStdString();
            const Answer answer = trigger(busAddress, c.parameter);
            EXPECT_EQ(answer.exitCode, c.exitCode) << asked << ": " << answer.standardError.toStdString();
            EXPECT_EQ(answer.standardError, QString::fromUtf8(c.said)) << asked;
            const QList<ScriptCommandStandIn::Call> calls = standIn->calls();
            ASSERT_EQ(calls.size(), ++expectedCalls) << asked;
            EXPECT_EQ(calls.constLast().kind, QStringLiteral("python")) << asked;
            EXPECT_EQ(calls.constLast().parameter, c.parameter) << asked;
            EXPECT_EQ(calls.constLast().payload, QStringLiteral(R"({"n": "ü"})")) << asked;
        }
    }
}

/// Each command line, with a Mivo running (the stand-in holds its name, and the instance lock
/// is taken): the verb's options on either side of the verb call Trigger; links go to the
/// running Mivo; an unknown option or an argument that is not a mivo: link is refused with the
/// usage on standard error and exit code 2, and nothing is called.
TEST(CommandLine, EachCommandLineCallsTheVerbTheRunningMivoOrNothing) {
    QTemporaryDir home;
    const QProcessEnvironment env = applicationEnvironment(home.path(), "linux");
    const QString address = env.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    if (address.isEmpty()) {
        GTEST_SKIP() << "needs a session bus (the test command provides one)";
    }
    InstanceLock::Result lockResult = InstanceLock::Result::failed;
    QString lockError;
    const std::unique_ptr<InstanceLock> lock = InstanceLock::tryAcquire(
        QDir(home.path()).filePath(QStringLiteral("data/Mivo/instance.lock")), lockResult, lockError);
    ASSERT_EQ(lockResult, InstanceLock::Result::acquired) << lockError.toStdString();
    const RunningStandIn running(address);
    ASSERT_TRUE(running.registered);

    const Answer help = runMivo(env, {QStringLiteral("--help")});
    ASSERT_TRUE(help.standardOutput.startsWith(QStringLiteral("Usage: mivo ")))
        << help.standardOutput.toStdString();
    const QString link = QStringLiteral("mivo://import/?url=https://mivo.app/rule-gallery/rules/a.mivo");
    const struct {
        QStringList arguments;
        int exitCode;
        /// What the running Mivo was asked, "" for nothing.
        QString called;
        /// The line before the usage on standard error (exit code 2 only).
        const char* refusal;
    } cases[] = {
        {{"--kind", "shell", "trigger", "7D2F"}, 0, "Trigger(shell, 7D2F, )", nullptr},
        {{"trigger", "--kind", "shell", "7D2F"}, 0, "Trigger(shell, 7D2F, )", nullptr},
        {{"--kind=python", "--payload", R"({"n": 1})", "trigger", "--", "-rule"},
         0,
         R"(Trigger(python, -rule, {"n": 1}))",
         nullptr},
        {{"--payload", "{}", "trigger", "--kind", "shell"}, 0, "Trigger(shell, , {})", nullptr},
        {{"--autostart", link}, 0, "OpenUrls(" + link + ")", nullptr},
        {{link.toUpper()}, 0, "OpenUrls(" + link.toUpper() + ")", nullptr},
        {{"--bogus"}, 2, "", "mivo: Unknown option \u201c--bogus\u201d."},
        {{link, "--bogus"}, 2, "", "mivo: Unknown option \u201c--bogus\u201d."},
        {{"--kind", "shell"}, 2, "", "mivo: Unknown option \u201c--kind\u201d."},
        {{"-platform", "offscreen"}, 2, "", "mivo: Unknown option \u201c-platform\u201d."},
        {{"7D2F"}, 2, "", "mivo: \u201c7D2F\u201d is not a mivo: link."},
        {{link, "trigger", "7D2F"}, 2, "", "mivo: \u201ctrigger\u201d is not a mivo: link."},
        {{"--", "-x"}, 2, "", "mivo: \u201c-x\u201d is not a mivo: link."},
        {{"https://mivo.app/rule-gallery/rules/a.mivo"},
         2,
         "",
         "mivo: \u201chttps://mivo.app/rule-gallery/rules/a.mivo\u201d is not a mivo: link."},
    };
    for (const auto& c : cases) {
        const std::string asked = c.arguments.join(u' ').toStdString();
        const qsizetype before = running.standIn().received().size();
        const Answer answer = runMivo(env, c.arguments);
        EXPECT_EQ(answer.exitCode, c.exitCode) << asked << ": " << answer.standardError.toStdString();
        const QStringList received = running.standIn().received().mid(before);
        EXPECT_EQ(received, c.called.isEmpty() ? QStringList() : QStringList{c.called}) << asked;
        if (c.refusal != nullptr) {
            EXPECT_EQ(answer.standardError, QString::fromUtf8(c.refusal) + u'\n' + help.standardOutput)
                << asked;
            EXPECT_TRUE(answer.standardOutput.isEmpty()) << asked;
        } else {
            EXPECT_TRUE(answer.standardError.isEmpty())
                << asked << ": " << answer.standardError.toStdString();
        }
    }
}

// A desktop whose session bus runs per user sets no DBUS_SESSION_BUS_ADDRESS: the bus is the
// socket $XDG_RUNTIME_DIR/bus. The verb and a second start find the running Mivo there, as Mivo
// itself finds the bus.
TEST(CommandLine, WithoutTheAddressTheVerbAndASecondStartFindTheUsersBus) {
    QTemporaryDir home;
    QProcessEnvironment env = applicationEnvironment(home.path(), "linux");
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    const QString socket = QDir(home.path()).filePath(QStringLiteral("runtime/bus"));
    const UserBus bus(socket);
    ASSERT_TRUE(bus.started());
    InstanceLock::Result lockResult = InstanceLock::Result::failed;
    QString lockError;
    const std::unique_ptr<InstanceLock> lock = InstanceLock::tryAcquire(
        QDir(home.path()).filePath(QStringLiteral("data/Mivo/instance.lock")), lockResult, lockError);
    ASSERT_EQ(lockResult, InstanceLock::Result::acquired) << lockError.toStdString();
    const RunningStandIn running(QStringLiteral("unix:path=") + socket);
    ASSERT_TRUE(running.registered);

    const Answer triggered =
        runMivo(env, {QStringLiteral("trigger"), QStringLiteral("--kind=shell"), QStringLiteral("7D2F")});
    EXPECT_EQ(triggered.exitCode, 0) << triggered.standardError.toStdString();
    EXPECT_TRUE(triggered.standardError.isEmpty()) << triggered.standardError.toStdString();
    const QString link = QStringLiteral("mivo://import/?url=https://mivo.app/rule-gallery/rules/a.mivo");
    const Answer handedOver = runMivo(env, {link});
    EXPECT_EQ(handedOver.exitCode, 0) << handedOver.standardError.toStdString();
    EXPECT_FALSE(handedOver.standardOutput.contains(QStringLiteral("Mivo is already running.")));
    EXPECT_EQ(running.standIn().received(), (QStringList{QStringLiteral("Trigger(shell, 7D2F, )"),
                                                         QStringLiteral("OpenUrls(%1)").arg(link)}));
}

} // namespace

} // namespace mivo::test

#include "command_line_system_test.moc"
