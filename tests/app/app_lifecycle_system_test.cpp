#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

namespace {

QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(5000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs = 20000) {
    for (int waited = 0; waited < timeoutMs; waited += 100) {
        if (condition()) {
            return true;
        }
        QThread::msleep(100);
    }
    return condition();
}

// Our own window: titled "Mivo", mapped, and owned by the process under test (an earlier
// test's window may still be on the display for a moment).
bool mainWindowIsViewable(qint64 pid) {
    return !run("xdotool",
                {"search", "--all", "--onlyvisible", "--pid", QString::number(pid), "--name", "^Mivo$"})
                .trimmed()
                .isEmpty();
}

class AppLifecycle : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            GTEST_SKIP() << "needs an X display (the test command provides one)";
        }
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("MIVO_PLATFORM", GetParam());
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("XDG_DATA_HOME", home.filePath("data"));
        env.insert("XDG_CACHE_HOME", home.filePath("cache"));
        app.setProcessEnvironment(env);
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

TEST_P(AppLifecycle, ClosingTheWindowWithoutATrayQuits) {
    // The test display runs openbox, which has no system tray.
    // The window manager may not have taken the window yet: ask again until it goes.
    bool finished = false;
    for (int attempt = 0; attempt < 30 && !finished; ++attempt) {
        const QString window = run("xdotool", {"search", "--all", "--onlyvisible", "--pid",
                                               QString::number(app.processId()), "--name", "^Mivo$"})
                                   .split('\n')
                                   .first();
        run("wmctrl", {"-i", "-c", window.trimmed()});
        finished = app.waitForFinished(500);
    }
    ASSERT_TRUE(finished) << "the application stayed running with no way to reach it";
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, AppLifecycle, ::testing::Values("linux", "simulated"));
