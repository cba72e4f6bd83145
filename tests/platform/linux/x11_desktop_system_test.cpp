#include "platform/linux/system_clock.h"
#include "platform/linux/x11_desktop.h"
#include "platform/linux/x11_window_system.h"
#include "platform/linux/x11_workspace.h"
#include "platform/python_window_client.h"
#include "support/task_helpers.h"
#include "support/xterm_client.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;

const QString kXtermDesktopFile = QStringLiteral("/usr/share/applications/debian-xterm.desktop");

struct X11DesktopTest : ::testing::Test {
    SystemClock clock;
    X11Desktop desktop;
    X11Workspace workspace{desktop, clock};
    X11WindowSystem windowSystem{desktop};

    static bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 15s) {
        return test::detail::spinUntil(done, limit);
    }
    std::optional<RunningApplication> application(qint64 pid) const {
        for (const RunningApplication& app : workspace.runningApplications()) {
            if (app.processIdentifier == pid) {
                return app;
            }
        }
        return std::nullopt;
    }
    QList<DesktopWindow> windowsOf(qint64 pid) const {
        QList<DesktopWindow> found;
        for (const DesktopWindow& window : windowSystem.windows()) {
            if (window.processIdentifier == pid) {
                found.append(window);
            }
        }
        return found;
    }
};

TEST_F(X11DesktopTest, XtermWindowsAreApplicationsNamedByTheirDesktopFile) {
    int changes = 0;
    QObject::connect(&workspace, &Workspace::runningApplicationsChanged, [&] { ++changes; });
    test::XtermClient first(QStringLiteral("mivo first"));
    auto second = std::make_unique<test::XtermClient>(QStringLiteral("mivo second"));
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(second->started());
    const qint64 secondPid = second->processIdentifier();
    ASSERT_TRUE(waitFor([&] { return application(first.processIdentifier()) && application(secondPid); }));

    for (const qint64 pid : {first.processIdentifier(), secondPid}) {
        const RunningApplication app = *application(pid);
        EXPECT_EQ(app.bundleIdentifier, u"debian-xterm"_qs) << "from StartupWMClass=XTerm";
        EXPECT_EQ(app.bundlePath, kXtermDesktopFile);
        EXPECT_EQ(app.localizedName, u"XTerm"_qs);
        EXPECT_EQ(app.activationPolicy, ApplicationActivationPolicy::regular);
    }
    ASSERT_EQ(windowsOf(first.processIdentifier()).size(), 1);
    EXPECT_EQ(windowsOf(first.processIdentifier()).first().title, u"mivo first"_qs);
    EXPECT_EQ(workspace.applicationPath(u"debian-xterm"_qs), kXtermDesktopFile);
    EXPECT_GT(changes, 0) << "announced, not polled";

    second.reset();
    EXPECT_TRUE(waitFor([&] { return !application(secondPid); })) << "a closed application leaves the list";
    EXPECT_TRUE(application(first.processIdentifier()));
}

TEST_F(X11DesktopTest, TheWindowsOfOneProcessAreOneApplication) {
    const qint64 self = QCoreApplication::applicationPid();
    QWidget one;
    QWidget two;
    one.setWindowTitle(QStringLiteral("mivo one"));
    two.setWindowTitle(QStringLiteral("mivo two"));
    one.show();
    two.show();
    ASSERT_TRUE(waitFor([&] { return windowsOf(self).size() == 2; }));
    int instances = 0;
    for (const RunningApplication& app : workspace.runningApplications()) {
        instances += app.processIdentifier == self ? 1 : 0;
    }
    EXPECT_EQ(instances, 1);
    EXPECT_EQ(application(self)->bundleIdentifier, std::nullopt) << "this test program has no .desktop file";
    EXPECT_EQ(application(self)->bundlePath,
              QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath())
        << "so its path is the executable";

    int windowChanges = 0;
    QObject::connect(&windowSystem, &WindowSystem::windowsChanged, [&] { ++windowChanges; });
    one.setWindowTitle(QStringLiteral("mivo renamed"));
    EXPECT_TRUE(waitFor([&] {
        const auto windows = windowsOf(self);
        return std::any_of(windows.begin(), windows.end(),
                           [](const DesktopWindow& w) { return w.title == u"mivo renamed"; });
    }));
    EXPECT_GT(windowChanges, 0);
}

TEST_F(X11DesktopTest, OpeningADesktopFileRunsItsExecInAGroupOfItsOwn) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("mivo-opened.desktop"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Desktop Entry]\nType=Application\nName=Mivo Opened\n"
               "Exec=xterm -class MivoOpened -title \"opened as %c\" %U\n");
    file.close();

    struct Answer {
        bool given = false;
        std::optional<OpenedApplication> application;
        std::optional<QString> error;
    };
    const auto open = [&](const QString& target) {
        auto answer = std::make_shared<Answer>();
        workspace.openApplication(
            target, [answer](std::optional<OpenedApplication> app, std::optional<QString> error) {
                *answer = {true, std::move(app), std::move(error)};
            });
        EXPECT_TRUE(waitFor([&] { return answer->given; }));
        return *answer;
    };

    const Answer opened = open(path);
    ASSERT_TRUE(opened.application.has_value()) << opened.error.value_or(QString()).toStdString();
    const qint64 pid = opened.application->processID;
    ASSERT_TRUE(application(pid).has_value()) << "it answered once its window showed";
    EXPECT_EQ(opened.application->applicationID,
              application(pid)->bundleIdentifier.value_or(u"mivo-opened"_qs));
    EXPECT_NE(getpgid(pid_t(pid)), getpgrp()) << "a process group of its own";
    EXPECT_NE(getsid(pid_t(pid)), getsid(0)) << "and a session of its own";
    ASSERT_EQ(windowsOf(pid).size(), 1);
    EXPECT_EQ(windowsOf(pid).first().title, u"opened as Mivo Opened"_qs);
    kill(pid_t(pid), SIGTERM);

    EXPECT_EQ(open(QStringLiteral("apps/mivo-opened.desktop")).error,
              u"The application path is not absolute."_qs);
    EXPECT_EQ(open(folder.filePath(QStringLiteral("missing.desktop"))).error,
              u"The application's .desktop file cannot be read."_qs);
}

// Tk programs and older clients do not set _NET_WM_PID: the process that made the window is
// the X server's to tell.
TEST_F(X11DesktopTest, AWindowWithoutItsProcessPropertyBelongsToTheClientThatMadeIt) {
    QTemporaryDir folder;
    const QString script = folder.filePath(QStringLiteral("sketch.py"));
    ASSERT_TRUE(test::writePythonWindowClient(script));
    test::PythonWindowClient client(script, QStringLiteral("Tk"), QStringLiteral("sketch"),
                                    QStringLiteral("mivo sketch"), false);
    ASSERT_NE(client.window(), 0U);
    const qint64 pid = client.processIdentifier();
    ASSERT_TRUE(waitFor([&] { return windowsOf(pid).size() == 1; }))
        << "the window is listed under the process of its client";
    EXPECT_EQ(windowsOf(pid).first().id, client.window());
    EXPECT_EQ(windowsOf(pid).first().title, u"mivo sketch"_qs);
    ASSERT_TRUE(application(pid).has_value());
    EXPECT_EQ(application(pid)->bundlePath, QFileInfo(script).absoluteFilePath())
        << "a program on python3 is its script";

    windowSystem.request(WindowRequest::raise, client.window());
    EXPECT_TRUE(waitFor([&] { return workspace.frontmostProcessIdentifier() == pid; }))
        << "focused, it is the frontmost application";
}

bool runs(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(10'000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

TEST_F(X11DesktopTest, OnScreenWindowsAreTheShownOnesOfTheCurrentDesktopWithTheirOpacity) {
    test::XtermClient client(QStringLiteral("mivo shown"));
    ASSERT_TRUE(client.started());
    const qint64 pid = client.processIdentifier();
    ASSERT_TRUE(waitFor([&] { return windowsOf(pid).size() == 1; }));
    const DesktopWindow window = windowsOf(pid).first();
    const auto shown = [&]() -> std::optional<OnScreenWindow> {
        for (const OnScreenWindow& entry : windowSystem.onScreenWindows()) {
            if (entry.number == window.id) {
                return entry;
            }
        }
        return std::nullopt;
    };
    ASSERT_TRUE(waitFor([&] { return shown().has_value(); }));
    EXPECT_EQ(shown()->layer, 0);
    EXPECT_FALSE(shown()->alpha) << "no opacity set: opaque";
    EXPECT_TRUE(windowsOf(pid).first().closable);
    ASSERT_TRUE(windowSystem.workArea().has_value());
    EXPECT_GT(windowSystem.workArea()->width(), 0);

    const QString id = QString::number(window.id);
    ASSERT_TRUE(runs(QStringLiteral("xprop"),
                     {QStringLiteral("-id"), id, QStringLiteral("-f"),
                      QStringLiteral("_NET_WM_WINDOW_OPACITY"), QStringLiteral("32c"), QStringLiteral("-set"),
                      QStringLiteral("_NET_WM_WINDOW_OPACITY"), QStringLiteral("2147483647")}));
    ASSERT_TRUE(waitFor([&] { return shown() && shown()->alpha; }));
    EXPECT_NEAR(*shown()->alpha, 0.5, 0.001);

    // On another desktop it is still a window, but not shown.
    ASSERT_TRUE(
        runs(QStringLiteral("xdotool"), {QStringLiteral("set_desktop_for_window"), id, QStringLiteral("1")}));
    EXPECT_TRUE(waitFor([&] { return !shown(); }));
    EXPECT_EQ(windowsOf(pid).size(), 1);
    ASSERT_TRUE(
        runs(QStringLiteral("xdotool"), {QStringLiteral("set_desktop_for_window"), id, QStringLiteral("0")}));
    EXPECT_TRUE(waitFor([&] { return shown().has_value(); }));

    EXPECT_EQ(windowSystem.request(WindowRequest::close, 0x7fffff01), 3) << "a window it does not list";
    EXPECT_EQ(windowSystem.replyDescription(3), QStringLiteral("BadWindow"));
}

} // namespace
} // namespace mivo
