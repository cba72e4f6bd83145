#include "app_process_support.h"
#include "storage/rule_file_coding.h"
#include "store/store_test_support.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

namespace mivo::test {
namespace {

/// The built `mivo` on the real backends in a throwaway home, its output collected.
class AppShell : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            GTEST_SKIP() << "needs an X display (the test command provides one)";
        }
    }
    void TearDown() override {
        for (QProcess* process : {&app, &second}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }

    void start(QProcess& process, const QStringList& arguments = {}) {
        start(process, applicationEnvironment(home.path(), "linux"), arguments);
    }
    void start(QProcess& process, const QProcessEnvironment& env, const QStringList& arguments = {}) {
        process.setProcessEnvironment(env);
        process.start(MIVO_BINARY, arguments);
        ASSERT_TRUE(process.waitForStarted(10000));
    }

    /// Writes a rules file of two rules; its bytes.
    QByteArray writeRules() const {
        RuleFile file;
        file.schemaVersion = RuleFile::kSupportedSchemaVersion;
        file.rules = {validRule(10), validRule(20)};
        const QByteArray bytes = encodeRuleFile(file);
        QDir().mkpath(QFileInfo(rulesFile()).absolutePath());
        QFile out(rulesFile());
        if (out.open(QIODevice::WriteOnly)) {
            out.write(bytes);
        }
        return bytes;
    }

    QByteArray rulesBytes() const {
        QFile in(rulesFile());
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    QString rulesFile() const { return QDir(home.path()).filePath("data/Mivo/Rules/rules.json"); }

    QTemporaryDir home;
    QProcess app;
    QProcess second;
    QString output;
};

TEST_F(AppShell, SigtermAfterArmingSavesAndLeavesTheRulesFileAsItWas) {
    RuleFile file;
    file.schemaVersion = RuleFile::kSupportedSchemaVersion;
    file.rules = {validRule(10), validRule(20)};
    const QByteArray bytes = encodeRuleFile(file);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(rulesFile()).absolutePath()));
    QFile out(rulesFile());
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();

    start(app);
    ASSERT_TRUE(waitForOutput(app, output, "Armed ")) << output.toStdString();
    app.terminate();
    ASSERT_TRUE(app.waitForFinished(15000));
    output += QString::fromUtf8(app.readAllStandardError()) + QString::fromUtf8(app.readAllStandardOutput());
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("Quit with exit code 0")) << output.toStdString();

    QFile in(rulesFile());
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), bytes);
}

TEST_F(AppShell, ASecondStartExitsAndTheFirstStaysTheOnlyOne) {
    start(app);
    ASSERT_TRUE(waitForOutput(app, output, "Listening for script commands")) << output.toStdString();
    ASSERT_TRUE(waitFor([this] { return mainWindowIsViewable(app.processId()); }))
        << "the main window titled \"Mivo\" never appeared";

    // The running Mivo takes the hand-over.
    // A sanitized start on a loaded machine can take many seconds of its own.
    start(second);
    ASSERT_TRUE(second.waitForFinished(45000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_FALSE(QString::fromUtf8(second.readAllStandardOutput()).contains("Mivo is already running."));

    // A running Mivo that does not answer: the second start says so and still leaves, as a
    // failure.
    ::kill(static_cast<pid_t>(app.processId()), SIGSTOP);
    QProcess third;
    start(third);
    const bool thirdFinished = third.waitForFinished(45000);
    ::kill(static_cast<pid_t>(app.processId()), SIGCONT);
    ASSERT_TRUE(thirdFinished);
    EXPECT_EQ(third.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(third.readAllStandardError()),
              QStringLiteral("Mivo is already running, but did not answer within 10 seconds.\n"));

    EXPECT_EQ(app.state(), QProcess::Running);
    EXPECT_TRUE(mainWindowIsViewable(app.processId()));
}

// A start with far more links than may wait: the rest are refused with one line, and the links
// are taken one per turn of the loop, so that neither the window nor a quit waits for them.
TEST_F(AppShell, AStartWithTwentyThousandLinksOpensItsWindowAndQuitsOnSigterm) {
    // Not a gallery's: each fails as it is taken up.
    start(app, QStringList(20'000, QStringLiteral("mivo://import/?url=https://elsewhere.test/a.mivo")));
    ASSERT_TRUE(waitForOutput(app, output, "Refused 19936 links past the 64 that may wait to be imported"))
        << output.toStdString();
    ASSERT_TRUE(waitForOutput(app, output, "Armed ")) << output.toStdString();
    ASSERT_TRUE(waitFor([this] { return mainWindowIsViewable(app.processId()); }))
        << "the main window titled \"Mivo\" never appeared";
    app.terminate();
    ASSERT_TRUE(app.waitForFinished(15000));
    output += QString::fromUtf8(app.readAllStandardError()) + QString::fromUtf8(app.readAllStandardOutput());
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0) << output.toStdString();
    EXPECT_EQ(output.count(QStringLiteral("Refused 19936 links")), 1);
}

// Another program hands over 20,000 links that fail, each in a call of its own, as fast as the
// bus takes them: Mivo takes them up as it can, refuses those that cannot wait, and a quit in
// the middle of the burst ends it.
TEST_F(AppShell, AQuitDuringABurstOfFailingLinksEndsMivo) {
    start(app);
    ASSERT_TRUE(waitForOutput(app, output, "Listening for script commands")) << output.toStdString();
    QProcess burst;
    burst.setProcessEnvironment(applicationEnvironment(home.path(), "linux"));
    burst.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import dbus, dbus.mainloop.glib, sys\n"
                        "from gi.repository import GLib\n"
                        "dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)\n"
                        "mivo = dbus.SessionBus().get_object('app.mivo.Mivo', '/app/mivo/Mivo', "
                        "introspect=False)\n"
                        "for i in range(20000):\n"
                        "    mivo.OpenUrls(['mivo://import/?url=https://elsewhere.test/%d' % i],\n"
                        "                  dbus_interface='app.mivo.Mivo', timeout=600,\n"
                        "                  reply_handler=lambda: None, error_handler=lambda e: None)\n"
                        "print('sent', flush=True)\n"
                        "GLib.MainLoop().run()\n")});
    ASSERT_TRUE(burst.waitForStarted(10000));
    QString sent;
    ASSERT_TRUE(waitForOutput(burst, sent, "sent")) << sent.toStdString();
    // Mivo is in the middle of it.
    ASSERT_TRUE(waitForOutput(app, output, "import failed")) << output.toStdString();
    app.terminate();
    const bool ended = app.waitForFinished(15000);
    burst.kill();
    burst.waitForFinished(5000);
    ASSERT_TRUE(ended);
    output += QString::fromUtf8(app.readAllStandardError()) + QString::fromUtf8(app.readAllStandardOutput());
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_TRUE(output.contains("Quit with exit code 0"));
}

// A second start hands over more links than one call holds, and says what it could not hand
// over: links past the 64 that may wait, and links longer than 8 KiB, which the running Mivo
// shows as one message.
TEST_F(AppShell, ASecondStartHandsOverWhatOneCallCannotHoldAndSaysWhatItCouldNot) {
    start(app);
    ASSERT_TRUE(waitForOutput(app, output, "Listening for script commands")) << output.toStdString();
    const QString link = QStringLiteral("mivo://import/?url=https://elsewhere.test/a.mivo");
    const struct {
        QStringList links;
        int exitCode;
        /// What standard error must match.
        const char* said;
        /// What Mivo's log must say next.
        const char* logged;
    } cases[] = {
        {QStringList(17, link), 0, "^$", "import failed"},
        {QStringList(100, link), 1,
         "^Mivo took \\d+ of the 100 links; \\d+ (are past the 64 that may wait to be imported|were refused: "
         ".*)\\.\\n$",
         "were not opened"},
        {QStringList{link + QString(100 * 1024, u'x')}, 1,
         "^Mivo took none of the 1 links; 1 is longer than 8 KiB\\.\\n$",
         "0 past those that may wait, 1 longer"},
    };
    for (const auto& c : cases) {
        const std::string asked = std::to_string(c.links.size()) + " links";
        start(second, c.links);
        ASSERT_TRUE(second.waitForFinished(45000)) << asked;
        EXPECT_EQ(second.exitCode(), c.exitCode) << asked;
        const QString said = QString::fromUtf8(second.readAllStandardError());
        EXPECT_TRUE(QRegularExpression(QString::fromUtf8(c.said)).match(said).hasMatch())
            << asked << ": " << said.toStdString();
        output.clear();
        EXPECT_TRUE(waitForOutput(app, output, QString::fromUtf8(c.logged)))
            << asked << ": " << output.toStdString();
    }
    EXPECT_EQ(app.state(), QProcess::Running);
}

// A start from a shell without $XDG_RUNTIME_DIR (su, cron, a cleaned environment) finds the lock
// of the running Mivo beside the rules, in either order: it hands over where it reaches Mivo's
// bus and says why not where it cannot, and never runs a second Mivo or writes the rules file.
TEST_F(AppShell, EveryStartOfTheSameDataFolderFindsTheRunningMivo) {
    const QByteArray rules = writeRules();
    const QProcessEnvironment full = applicationEnvironment(home.path(), "linux");
    QProcessEnvironment withoutRuntime = full;
    withoutRuntime.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    QProcessEnvironment withoutBus = withoutRuntime;
    withoutBus.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    withoutBus.remove(QStringLiteral("DISPLAY"));
    const QString link = QStringLiteral("mivo://import/?url=https://elsewhere.test/a.mivo");
    const QString unreachable = QStringLiteral(
        "Mivo is already running, but its session bus cannot be reached from here: there is no session bus "
        "(DBUS_SESSION_BUS_ADDRESS is not set, no bus listens at $XDG_RUNTIME_DIR/bus, and there is no X "
        "display to find one for).\n");
    const struct {
        const char* name;
        QProcessEnvironment first;
        QProcessEnvironment second;
        QStringList arguments;
        int exitCode;
        QString said;
    } cases[] = {
        {"no runtime folder second", full, withoutRuntime, {}, 0, QString()},
        {"no runtime folder second, a link", full, withoutRuntime, {link}, 0, QString()},
        {"no runtime folder first", withoutRuntime, full, {link}, 0, QString()},
        {"no bus second", full, withoutBus, {link}, 1, unreachable},
        {"no bus second, no runtime folder first", withoutRuntime, withoutBus, {}, 1, unreachable},
    };
    for (const auto& c : cases) {
        output.clear();
        start(app, c.first);
        ASSERT_TRUE(waitForOutput(app, output, "Armed ")) << c.name << ": " << output.toStdString();
        ASSERT_TRUE(waitForOutput(app, output, "Listening for script commands")) << c.name;
        start(second, c.second, c.arguments);
        ASSERT_TRUE(second.waitForFinished(45000)) << c.name << ": a second Mivo runs";
        EXPECT_EQ(second.exitCode(), c.exitCode) << c.name;
        EXPECT_EQ(QString::fromUtf8(second.readAllStandardError()), c.said) << c.name;
        EXPECT_EQ(rulesBytes(), rules) << c.name;
        EXPECT_EQ(app.state(), QProcess::Running) << c.name;
        app.terminate();
        ASSERT_TRUE(app.waitForFinished(15000)) << c.name;
        EXPECT_EQ(rulesBytes(), rules) << c.name;
    }
}

// A session without a user bus and without an address (startx, ~/.xinitrc): the D-Bus library
// autolaunches a bus for the display, Mivo listens there, and the verb and a second start reach
// Mivo on it.
TEST_F(AppShell, TheVerbAndASecondStartReachMivoOnTheDisplaysAutolaunchedBus) {
    QProcessEnvironment env = applicationEnvironment(home.path(), "linux");
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    ASSERT_FALSE(QFileInfo::exists(QDir(env.value(QStringLiteral("XDG_RUNTIME_DIR"))).filePath("bus")));
    // The display's bus, as the D-Bus library autolaunches it (dbus-launch --autolaunch), and
    // Mivo listening there. Mivo is handed its address rather than left to autolaunch it: the
    // library forks for dbus-launch and its child lists its descriptors (an allocation) before
    // it executes, which in a process of many threads under the sanitizers can wait forever on
    // the sanitizer allocator's lock that another thread held at the fork. The verb and the
    // second start, which this is about, are left to find the bus themselves.
    QProcess launch;
    launch.setProcessEnvironment(env);
    launch.start(QStringLiteral("/bin/sh"),
                 {QStringLiteral("-c"),
                  QStringLiteral("exec dbus-launch --autolaunch=\"$(dbus-uuidgen --get)\" --close-stderr")});
    ASSERT_TRUE(launch.waitForFinished(30000));
    const QString launched = QString::fromUtf8(launch.readAllStandardOutput());
    const QRegularExpressionMatch found =
        QRegularExpression(QStringLiteral("^DBUS_SESSION_BUS_ADDRESS=(.+)$"),
                           QRegularExpression::MultilineOption)
            .match(launched);
    ASSERT_TRUE(found.hasMatch()) << launched.toStdString();
    QProcessEnvironment mivoEnv = env;
    mivoEnv.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), found.captured(1));
    start(app, mivoEnv);
    ASSERT_TRUE(waitForOutput(app, output, "Listening for script commands")) << output.toStdString();
    QProcess verb;
    start(verb, env,
          {QStringLiteral("trigger"), QStringLiteral("--kind"), QStringLiteral("shell"),
           QStringLiteral("0B1F2C3D-4E5F-4061-8172-93A4B5C6D7E8")});
    ASSERT_TRUE(verb.waitForFinished(30000));
    EXPECT_EQ(verb.exitCode(), 3);
    EXPECT_EQ(QString::fromUtf8(verb.readAllStandardError()),
              QStringLiteral("mivo trigger: No rule has the id 0B1F2C3D-4E5F-4061-8172-93A4B5C6D7E8.\n"));
    start(second, env, {QStringLiteral("mivo://import/?url=https://elsewhere.test/a.mivo")});
    ASSERT_TRUE(second.waitForFinished(45000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    ASSERT_TRUE(waitForOutput(app, output, "import failed")) << output.toStdString();
    // Without a display there is nothing to find a bus for, and the verb says so.
    env.remove(QStringLiteral("DISPLAY"));
    QProcess alone;
    start(alone, env, {QStringLiteral("trigger"), QStringLiteral("--kind"), QStringLiteral("shell")});
    ASSERT_TRUE(alone.waitForFinished(30000));
    EXPECT_EQ(alone.exitCode(), 1);
    EXPECT_TRUE(
        QString::fromUtf8(alone.readAllStandardError()).startsWith("mivo trigger: There is no session bus"));
}

// A start with a standard stream closed (`mivo 2>&-`, a launcher that closes them) runs as any
// other: the descriptors Mivo opens never take the closed one's number (the termination signals'
// socket as standard error took every log line, spun, and SIGTERM was never seen).
TEST_F(AppShell, AStartWithAStandardStreamClosedAnswersAndQuitsOnSigterm) {
    const QProcessEnvironment env = applicationEnvironment(home.path(), "linux");
    for (const int stream : {0, 1, 2}) {
        SCOPED_TRACE(stream);
        app.setProcessEnvironment(env);
        app.start(QStringLiteral("/bin/sh"),
                  {QStringLiteral("-c"), QStringLiteral("exec \"$0\" %1>&-").arg(stream),
                   QStringLiteral(MIVO_BINARY)});
        ASSERT_TRUE(app.waitForStarted(10000));
        // Answering once armed: an id no rule has is named as such.
        int answer = -1;
        const QDeadlineTimer deadline(90000);
        while (answer != 3 && !deadline.hasExpired() && app.state() == QProcess::Running) {
            QProcess verb;
            start(verb, env,
                  {QStringLiteral("trigger"), QStringLiteral("--kind"), QStringLiteral("shell"),
                   QStringLiteral("0B1F2C3D-4E5F-4061-8172-93A4B5C6D7E8")});
            ASSERT_TRUE(verb.waitForFinished(30000));
            answer = verb.exitCode();
            if (answer != 3) {
                app.waitForFinished(100);
            }
        }
        ASSERT_EQ(answer, 3);
        app.terminate();
        ASSERT_TRUE(app.waitForFinished(15000));
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app.exitCode(), 0);
    }
}

} // namespace
} // namespace mivo::test
