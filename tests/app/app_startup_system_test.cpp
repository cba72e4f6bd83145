#include "app_process_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using mivo::test::applicationEnvironment;
using mivo::test::mainWindowIsViewable;
using mivo::test::waitFor;

namespace {

struct Finished {
    QProcess::ExitStatus status;
    int code;
    QString errorOutput;
};

Finished runToEnd(QProcess& app) {
    EXPECT_TRUE(app.waitForFinished(15000)) << "the application did not end";
    return {app.exitStatus(), app.exitCode(), QString::fromUtf8(app.readAllStandardError())};
}

} // namespace

TEST(AppStartup, WithoutAUsableDisplayEndsWithOneLineOfItsOwn) {
    QTemporaryDir home;
    // A display number that no server serves.
    int unused = 77;
    while (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(unused))) {
        ++unused;
    }
    const QString display = QStringLiteral(":%1").arg(unused);
    const std::pair<std::optional<QString>, QString> cases[] = {
        {std::nullopt, QStringLiteral("Mivo needs an X11 display: DISPLAY is not set.\n")},
        {display, QStringLiteral("Mivo could not open the X11 display \u201c%1\u201d.\n").arg(display)},
    };
    for (const auto& [displayValue, message] : cases) {
        SCOPED_TRACE(displayValue.value_or(QStringLiteral("no DISPLAY")).toStdString());
        auto env = applicationEnvironment(home.path(), "linux");
        env.remove("DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        if (displayValue) {
            env.insert("DISPLAY", *displayValue);
        }
        QProcess app;
        app.setProcessEnvironment(env);
        app.start(MIVO_BINARY, {});
        const Finished end = runToEnd(app);
        EXPECT_EQ(end.status, QProcess::NormalExit);
        EXPECT_EQ(end.code, 1);
        EXPECT_EQ(end.errorOutput, message);
    }
}

TEST(AppStartup, AnEarlyTerminationSignalQuitsCleanly) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        GTEST_SKIP() << "needs an X display (the test command provides one)";
    }
    // Before main runs, the dynamic loader alone takes longer than these delays on a sanitized
    // build, and nothing of a program can catch a signal there. So the child starts with the
    // signals blocked: whatever arrives before the program takes them over stays pending, as if
    // it came at the first instruction of main, and must still end the process cleanly.
    QTemporaryDir home;
    for (const int signal : {SIGTERM, SIGINT}) {
        for (const int delayMs : {0, 10, 30}) {
            SCOPED_TRACE(testing::Message() << "signal " << signal << " after " << delayMs << " ms");
            QProcess app;
            app.setProcessEnvironment(applicationEnvironment(home.path(), "linux"));
            app.setChildProcessModifier([] {
                sigset_t blocked;
                sigemptyset(&blocked);
                sigaddset(&blocked, SIGTERM);
                sigaddset(&blocked, SIGINT);
                ::sigprocmask(SIG_BLOCK, &blocked, nullptr);
            });
            app.start(MIVO_BINARY, {});
            ASSERT_TRUE(app.waitForStarted(10000));
            QThread::msleep(delayMs);
            ::kill(pid_t(app.processId()), signal);
            const Finished end = runToEnd(app);
            EXPECT_EQ(end.status, QProcess::NormalExit);
            EXPECT_EQ(end.code, 0) << end.errorOutput.toStdString();
        }
    }
}

namespace {

// How long the application takes until its window is viewable, and the process, still running.
qint64 millisecondsUntilMapped(QProcess& app, const QProcessEnvironment& env) {
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer sinceStart;
    sinceStart.start();
    app.start(MIVO_BINARY, {});
    EXPECT_TRUE(app.waitForStarted(10000));
    EXPECT_TRUE(waitFor([&] { return mainWindowIsViewable(app.processId()); }, 30000))
        << "the main window never appeared";
    return sinceStart.elapsed();
}

} // namespace

TEST(AppStartup, ASessionBusThatNeverAnswersHoldsNothingUp) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        GTEST_SKIP() << "needs an X display (the test command provides one)";
    }
    // A bus that takes connections and never says a word: listening, never accepting.
    QTemporaryDir home;
    const QByteArray socketPath = QFile::encodeName(home.filePath("silent-bus"));
    const int silent = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(silent, 0);
    const auto closeSilent = qScopeGuard([silent] { ::close(silent); });
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(size_t(socketPath.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(silent, 64), 0);

    // The start-up time on this machine, with the test's own bus, is the yardstick: a loaded
    // machine may take seconds to load a sanitized binary.
    QProcess usual;
    const qint64 usualStart = millisecondsUntilMapped(usual, applicationEnvironment(home.path(), "linux"));
    usual.terminate();
    usual.waitForFinished(15000);

    auto env = applicationEnvironment(home.path(), "linux");
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QString::fromLocal8Bit(socketPath));
    QProcess app;
    const qint64 silentStart = millisecondsUntilMapped(app, env);
    // A bus call's own timeout is 25 s: a margin well below it still tells waiting from load.
    EXPECT_LT(silentStart, usualStart + 8000) << "the window waited for the bus";

    app.terminate();
    QElapsedTimer sinceSignal;
    sinceSignal.start();
    const Finished end = runToEnd(app);
    EXPECT_EQ(end.status, QProcess::NormalExit);
    EXPECT_EQ(end.code, 0);
    EXPECT_LT(sinceSignal.elapsed(), 12000) << "quitting waited for the bus";
}

TEST(AppStartup, StartingOnADamagedRulesFileAndQuittingLeavesNothingBehind) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        GTEST_SKIP() << "needs an X display (the test command provides one)";
    }
    // The load looks for backups to recover from; every one it considered must be freed. The
    // sanitized build checks for leaks at exit and then ends with code 1.
    QTemporaryDir home;
    const QString rules = home.filePath("data/Mivo/Rules/rules.json");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(rules).path()));
    QFile damaged(rules);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("{\"schemaVersion\": 1, \"rules\": [");
    damaged.close();

    QProcess app;
    app.setProcessEnvironment(applicationEnvironment(home.path(), "simulated"));
    app.start(MIVO_BINARY, {});
    ASSERT_TRUE(app.waitForStarted(10000));
    // The rules are armed once the load, and the recovery it tried, are over.
    QString output;
    ASSERT_TRUE(mivo::test::waitForOutput(app, output, "Armed 0 rules", 30000)) << output.toStdString();
    app.terminate();
    const Finished end = runToEnd(app);
    output += end.errorOutput;
    EXPECT_EQ(end.status, QProcess::NormalExit);
    EXPECT_EQ(end.code, 0) << output.toStdString();
    EXPECT_FALSE(output.contains("LeakSanitizer")) << output.toStdString();
}
