#include "app_process_support.h"

#include <QProcess>
#include <QTemporaryDir>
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
