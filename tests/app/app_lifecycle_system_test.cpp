#include "app_process_support.h"
#include "platform/process_stat.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

namespace {

using mivo::test::mainWindowIsViewable;
using mivo::test::runProgram;
using mivo::test::waitFor;

class AppLifecycle : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            GTEST_SKIP() << "needs an X display (the test command provides one)";
        }
        app.setProcessEnvironment(mivo::test::applicationEnvironment(home.path(), GetParam()));
        app.setProcessChannelMode(QProcess::ForwardedChannels);
        app.start(MIVO_BINARY, {});
        ASSERT_TRUE(app.waitForStarted(10000));
        ASSERT_TRUE(waitFor([this] { return mainWindowIsViewable(app.processId()); }))
            << "the main window titled \"Mivo\" never appeared";
    }
    void TearDown() override {
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished(5000);
        }
    }
    QTemporaryDir home;
    QProcess app;
};

} // namespace

TEST_P(AppLifecycle, SigtermQuitsCleanly) {
    app.terminate();
    ASSERT_TRUE(app.waitForFinished(15000));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
}

TEST_P(AppLifecycle, ClosingTheWindowLeavesMivoRunning) {
    // The test display runs openbox, which has no system tray: the rules keep running anyway.
    // The window manager may not have taken the window yet: ask again until it goes.
    bool closed = false;
    for (int attempt = 0; attempt < 30 && !closed; ++attempt) {
        const QString window = runProgram("xdotool", {"search", "--all", "--onlyvisible", "--pid",
                                                      QString::number(app.processId()), "--name", "^Mivo$"})
                                   .split('\n')
                                   .first();
        runProgram("wmctrl", {"-i", "-c", window.trimmed()});
        closed = waitFor([this] { return !mainWindowIsViewable(app.processId()); }, 500);
    }
    ASSERT_TRUE(closed) << "the main window did not close";
    EXPECT_FALSE(app.waitForFinished(1500)) << "closing the last window quit the application";
    EXPECT_EQ(app.state(), QProcess::Running);
}

INSTANTIATE_TEST_SUITE_P(Backends, AppLifecycle, ::testing::Values("linux", "simulated"));

namespace {

/// A process as /proc names it: its pid with its start time, so that a pid given again since
/// does not count.
struct Child {
    qint64 pid = 0;
    qint64 startTicks = 0;
    QStringList commandLine;
};

/// The running children of `parent`.
QList<Child> childrenOf(qint64 parent) {
    QList<Child> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        const std::optional<mivo::ProcessStat> stat = number ? mivo::readProcessStat(pid) : std::nullopt;
        if (!stat || stat->parentProcess != parent || stat->state == 'Z') {
            continue;
        }
        QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        QStringList commandLine;
        for (const QByteArray& argument : file.readAll().split('\0')) {
            if (!argument.isEmpty()) {
                commandLine.append(QString::fromLocal8Bit(argument));
            }
        }
        children.append({pid, stat->startTicks, commandLine});
    }
    return children;
}

/// Whether `child` still runs (an ended one that its new parent has not reaped yet does not).
bool runs(const Child& child) {
    const std::optional<mivo::ProcessStat> stat = mivo::readProcessStat(child.pid);
    return stat && stat->startTicks == child.startTicks && stat->state != 'Z';
}

} // namespace

// The appearance follows the desktop's colour scheme through a "gsettings monitor" child while no
// portal runs (the test's bus has none): killed, Mivo takes it along instead of leaving it to run
// on under another parent.
TEST(AppChildren, AKilledMivoLeavesNoGsettingsMonitorRunning) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        GTEST_SKIP() << "needs an X display (the test command provides one)";
    }
    if (QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty()) {
        GTEST_SKIP() << "gsettings is not installed (libglib2.0-bin)";
    }
    QTemporaryDir home;
    QProcess app;
    app.setProcessEnvironment(mivo::test::applicationEnvironment(home.path(), "linux"));
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    app.start(MIVO_BINARY, {});
    ASSERT_TRUE(app.waitForStarted(10000));
    const qint64 pid = app.processId();
    const QStringList monitor{QStringLiteral("gsettings"), QStringLiteral("monitor"),
                              QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme")};
    QList<Child> gsettings;
    const bool started = waitFor([&] {
        gsettings.clear();
        bool monitoring = false;
        for (const Child& child : childrenOf(pid)) {
            if (child.commandLine.value(0).endsWith(QStringLiteral("gsettings"))) {
                gsettings.append(child);
                monitoring = monitoring || child.commandLine.mid(1) == monitor.mid(1);
            }
        }
        return monitoring;
    });
    ASSERT_TRUE(started) << "no gsettings monitor of the colour scheme was started";

    ::kill(pid_t(pid), SIGKILL);
    ASSERT_TRUE(app.waitForFinished(10000));
    for (const Child& child : std::as_const(gsettings)) {
        EXPECT_TRUE(waitFor([&] { return !runs(child); }, 10000))
            << child.commandLine.join(u' ').toStdString() << " (pid " << child.pid << ") runs on";
        if (runs(child)) {
            ::kill(pid_t(child.pid), SIGKILL);
        }
    }
}
