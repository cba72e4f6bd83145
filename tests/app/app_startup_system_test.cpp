#include "app_process_support.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <optional>

using mivo::test::applicationEnvironment;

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
