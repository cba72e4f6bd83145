#include "../../platform/python_window_client.h"
#include "../input/input_action_test_support.h"
#include "actions/system/application_action_handler.h"
#include "actions/system/window_action_handler.h"
#include "platform/linux/randr_screens.h"
#include "platform/linux/system_clock.h"
#include "platform/linux/x11_desktop.h"
#include "platform/linux/x11_window_system.h"
#include "platform/linux/x11_workspace.h"
#include "support/task_helpers.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;
using V = RuleLoggerLoggedValue;
using AppOp = RuleApplicationActionOperation;
using WindowOp = RuleWindowActionOperation;

const QString kProbeID = QStringLiteral("mivo-probe");

bool xrandr(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xrandr"), arguments);
    return process.waitForFinished(10'000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

/// The real desktop under Xvfb and openbox, split into two monitors, with the window client
/// installed as the application "mivo-probe" in a data folder of the test's own.
class ApplicationWindowActionsSystem : public ::testing::Test {
protected:
    static QTemporaryDir* s_data;

    static void SetUpTestSuite() {
        s_data = new QTemporaryDir;
        const QString applications = s_data->path() + QStringLiteral("/applications");
        QDir().mkpath(applications);
        QFile entry(applications + QStringLiteral("/mivo-probe.desktop"));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Probe\nStartupWMClass=MivoProbe\n"
                                   "Exec=%1 MivoProbe --open main Probe\n")
                        .arg(QStringLiteral(MIVO_WINDOW_CLIENT))
                        .toUtf8());
        entry.close();
        qputenv("XDG_DATA_HOME", s_data->path().toUtf8());
        ASSERT_TRUE(xrandr({QStringLiteral("--setmonitor"), QStringLiteral("LEFT"),
                            QStringLiteral("800/211x1000/264+0+0"), QStringLiteral("screen")}));
        ASSERT_TRUE(xrandr({QStringLiteral("--setmonitor"), QStringLiteral("RIGHT"),
                            QStringLiteral("800/211x1000/264+800+0"), QStringLiteral("none")}));
    }
    static void TearDownTestSuite() {
        xrandr({QStringLiteral("--delmonitor"), QStringLiteral("RIGHT")});
        xrandr({QStringLiteral("--delmonitor"), QStringLiteral("LEFT")});
        qunsetenv("XDG_DATA_HOME");
        delete s_data;
        s_data = nullptr;
    }

    SystemClock clock;
    X11Desktop desktop;
    X11Workspace workspace{desktop, clock};
    X11WindowSystem windows{desktop};
    RandrScreens screens;
    std::shared_ptr<const RuleWindowActionSupport> support =
        std::make_shared<const RuleWindowActionSupport>(workspace, windows, screens, clock, nullptr, nullptr);
    RuleComponentCatalog catalog{
        RuleComponentCatalog::builtIn(clock, RuleCatalogContext{}, RulePlatformFeatures::all()).definitions(),
        clock};
    const RuleApplicationReference probe{std::nullopt, kProbeID, std::nullopt};
    QList<qint64> started;

    void SetUp() override {
        ASSERT_TRUE(test::detail::spinUntil(
            [&] {
                return workspace.applicationPath(kProbeID).has_value() && screens.screens() &&
                       screens.screens()->size() == 2;
            },
            10s));
    }
    void TearDown() override {
        for (const qint64 pid : std::as_const(started)) {
            if (!workspace.isTerminated(pid)) {
                ::kill(pid_t(pid), SIGKILL);
            }
        }
    }

    RuleActionExecutionResult application(AppOp operation) {
        ApplicationActionHandler handler(QStringLiteral("action.application"), operation, workspace, clock);
        return test::runTask(handler.execute(operation, probe, {}), 15s);
    }
    RuleActionExecutionResult window(WindowOp operation, RuleComponentValue::Dictionary extra = {}) {
        extra.insert_or_assign(
            QStringLiteral("window"),
            RuleComponentValue::dictionary(
                {{QStringLiteral("source"), RuleComponentValue::string(QStringLiteral("specific-app"))},
                 {QStringLiteral("scope"), RuleComponentValue::string(QStringLiteral("last-used"))},
                 {QStringLiteral("application"), RuleComponentValue::application(probe)}}));
        WindowActionHandler handler(QStringLiteral("action.window"), operation, support);
        return test::runTask(handler.execute(test::inputActionContext(catalog, std::move(extra))), 10s);
    }

    qint64 launch() {
        const RuleActionExecutionResult launched = application(AppOp::launch);
        EXPECT_EQ(launched.outcome.reason().code, QStringLiteral("action_completed"));
        const V::Object* returned = launched.logDetails.at(QStringLiteral("apiReturned")).asObject();
        const qint64 pid =
            returned != nullptr ? *returned->at(QStringLiteral("processIdentifier")).asInteger() : 0;
        started.append(pid);
        return pid;
    }
    QList<DesktopWindow> windowsOf(qint64 pid) const {
        QList<DesktopWindow> owned;
        for (const DesktopWindow& window : windows.windows()) {
            if (window.processIdentifier == pid) {
                owned.append(window);
            }
        }
        return owned;
    }
    bool settles(const std::function<bool()>& done) { return test::detail::spinUntil(done, 5s); }
};

QTemporaryDir* ApplicationWindowActionsSystem::s_data = nullptr;

TEST_F(ApplicationWindowActionsSystem, ActionsDriveTheLaunchedApplicationAndItsWindow) {
    const qint64 pid = launch();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(windowsOf(pid).size(), 1);
    const quint64 id = windowsOf(pid).first().id;

    // Another application takes the front; activating the window brings it back. A copy under
    // another name, so that it is not taken for the probe.
    const QString otherProgram = s_data->path() + QStringLiteral("/other_client");
    QFile::remove(otherProgram);
    ASSERT_TRUE(QFile::copy(QStringLiteral(MIVO_WINDOW_CLIENT), otherProgram));
    QProcess other;
    other.setProgram(otherProgram);
    other.setArguments({QStringLiteral("MivoOther"), QStringLiteral("--open"), QStringLiteral("other"),
                        QStringLiteral("Other")});
    other.setStandardInputFile(QProcess::nullDevice());
    other.start();
    ASSERT_TRUE(settles([&] {
        return windows.activeWindow() && windows.activeWindow() != id &&
               workspace.frontmostProcessIdentifier() && workspace.frontmostProcessIdentifier() != pid;
    }));
    const RuleActionExecutionResult activated = window(WindowOp::activate);
    EXPECT_EQ(activated.outcome.reason().code, QStringLiteral("window_state_confirmed"));
    EXPECT_EQ(windows.activeWindow(), id);

    EXPECT_EQ(application(AppOp::hide).outcome.reason().code, QStringLiteral("action_completed"));
    EXPECT_TRUE(windowsOf(pid).first().minimized);
    EXPECT_EQ(application(AppOp::unhide).outcome.reason().code, QStringLiteral("action_completed"));
    EXPECT_FALSE(windowsOf(pid).first().minimized);

    EXPECT_EQ(window(WindowOp::toggleMinimize).outcome.reason().code,
              QStringLiteral("window_state_confirmed"));
    EXPECT_TRUE(windowsOf(pid).first().minimized);
    EXPECT_EQ(window(WindowOp::toggleMinimize).outcome.reason().code,
              QStringLiteral("window_state_confirmed"));
    EXPECT_FALSE(windowsOf(pid).first().minimized);

    // Decorated again after full screen, the window has its first size back.
    const QSize decorated = windowsOf(pid).first().frame.size();
    EXPECT_EQ(window(WindowOp::setFullScreen).outcome.reason().code,
              QStringLiteral("window_state_confirmed"));
    ASSERT_TRUE(settles([&] { return windowsOf(pid).first().frame.width() == 800; }));
    EXPECT_EQ(windowsOf(pid).first().frame.height(), 1000) << "it fills one monitor";
    EXPECT_EQ(window(WindowOp::setFullScreen).outcome.reason().code,
              QStringLiteral("window_state_confirmed"));
    // The window manager gives the client its size before its frame: what is moved next must
    // have both, else the move's own check sees the frame grow under it.
    ASSERT_TRUE(settles([&] {
        return !windowsOf(pid).first().fullScreen && windowsOf(pid).first().frame.size() == decorated;
    })) << windowsOf(pid).first().frame.width()
        << "x" << windowsOf(pid).first().frame.height();

    const RuleActionExecutionResult moved =
        window(WindowOp::moveToScreen,
               {{QStringLiteral("screen"), RuleComponentValue::string(QStringLiteral("RIGHT"))}});
    EXPECT_EQ(moved.outcome.reason().code, QStringLiteral("window_state_confirmed"));
    const QRect frame = windowsOf(pid).first().frame;
    EXPECT_LE(std::abs(frame.x() - 800), 2);
    EXPECT_LE(std::abs(frame.y()), 2);

    EXPECT_EQ(window(WindowOp::close).outcome.reason().code, QStringLiteral("window_state_confirmed"));
    EXPECT_TRUE(windowsOf(pid).isEmpty());
    EXPECT_TRUE(settles([&] { return workspace.isTerminated(pid); }))
        << "the client ends with its last window";
    other.kill();
    other.waitForFinished(5000);
}

TEST_F(ApplicationWindowActionsSystem, QuitClosesTheApplicationUntilItsProcessIsGone) {
    const qint64 pid = launch();
    ASSERT_GT(pid, 0);
    const RuleActionExecutionResult quit = application(AppOp::quit);
    EXPECT_EQ(quit.outcome.reason().code, QStringLiteral("action_completed"));
    EXPECT_TRUE(workspace.isTerminated(pid));
    EXPECT_EQ(application(AppOp::quit).outcome.reason().code, QStringLiteral("application_not_running"));
}

// Two tkinter-like programs on one python3, both with the window class "Tk": an installed Notes
// whose .desktop file names that class, and a sketch without one. Only Notes is Notes.
TEST_F(ApplicationWindowActionsSystem, TwoProgramsOnOneInterpreterAreToldApart) {
    const QString notesScript = s_data->path() + QStringLiteral("/notes.py");
    const QString sketchScript = s_data->path() + QStringLiteral("/sketch.py");
    ASSERT_TRUE(test::writePythonWindowClient(notesScript));
    ASSERT_TRUE(test::writePythonWindowClient(sketchScript));
    // Put in place whole, as installers do: the folder's watcher reads it once, when it appears.
    QSaveFile entry(s_data->path() + QStringLiteral("/applications/mivo-notes.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Notes\nStartupWMClass=Tk\n"
                               "Exec=python3 %1 Tk notes Notes 1\n")
                    .arg(notesScript)
                    .toUtf8());
    ASSERT_TRUE(entry.commit());
    const QString notesID = QStringLiteral("mivo-notes");
    ASSERT_TRUE(settles([&] { return workspace.applicationPath(notesID).has_value(); }));
    const RuleApplicationReference notes{std::nullopt, notesID, std::nullopt};
    const auto act = [&](AppOp operation) {
        ApplicationActionHandler handler(QStringLiteral("action.application"), operation, workspace, clock);
        return test::runTask(handler.execute(operation, notes, {}), 15s);
    };

    test::PythonWindowClient sketch(sketchScript, QStringLiteral("Tk"), QStringLiteral("sketch"),
                                    QStringLiteral("Sketch"), true);
    ASSERT_NE(sketch.window(), 0U);
    ASSERT_TRUE(settles([&] { return !windowsOf(sketch.processIdentifier()).isEmpty(); }));
    EXPECT_EQ(act(AppOp::activate).outcome.reason().code, QStringLiteral("application_not_running"));
    EXPECT_EQ(act(AppOp::quit).outcome.reason().code, QStringLiteral("application_not_running"));

    const RuleActionExecutionResult launched = act(AppOp::launch);
    ASSERT_EQ(launched.outcome.reason().code, QStringLiteral("action_completed"));
    const qint64 pid = *launched.logDetails.at(QStringLiteral("apiReturned"))
                            .asObject()
                            ->at(QStringLiteral("processIdentifier"))
                            .asInteger();
    started.append(pid);
    ASSERT_TRUE(settles([&] { return !windowsOf(pid).isEmpty(); }));
    EXPECT_EQ(act(AppOp::launch).outcome.reason().code, QStringLiteral("application_already_running"));

    // The sketch takes the front; activating Notes brings Notes, not the sketch.
    windows.request(WindowRequest::raise, sketch.window());
    ASSERT_TRUE(
        settles([&] { return workspace.frontmostProcessIdentifier() == sketch.processIdentifier(); }));
    EXPECT_EQ(act(AppOp::activate).outcome.reason().code, QStringLiteral("action_completed"));
    EXPECT_EQ(workspace.frontmostProcessIdentifier(), pid);

    const RuleActionExecutionResult quit = act(AppOp::quit);
    EXPECT_EQ(quit.outcome.reason().code, QStringLiteral("action_completed"));
    EXPECT_EQ(quit.logDetails.at(QStringLiteral("runningMatchCount")), V::integer(1));
    EXPECT_TRUE(workspace.isTerminated(pid));
    EXPECT_EQ(act(AppOp::quit).outcome.reason().code, QStringLiteral("application_not_running"));
    EXPECT_TRUE(sketch.running()) << "the sketch is never asked to close";
    EXPECT_EQ(windowsOf(sketch.processIdentifier()).size(), 1);
}

// An Exec line that starts the program through a shell names neither its script nor its window
// class: the launched program is known by the .desktop file it was started from.
TEST_F(ApplicationWindowActionsSystem, AProgramStartedThroughAShellIsKnownByItsDesktopFile) {
    const QString script = s_data->path() + QStringLiteral("/wrapped.py");
    ASSERT_TRUE(test::writePythonWindowClient(script));
    // Put in place whole, as installers do: the folder's watcher reads it once, when it appears.
    QSaveFile entry(s_data->path() + QStringLiteral("/applications/mivo-wrapped.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Wrapped\n"
                               "Exec=sh -c \"exec python3 %1 Tk wrapped Wrapped 1\"\n")
                    .arg(script)
                    .toUtf8());
    ASSERT_TRUE(entry.commit());
    const QString id = QStringLiteral("mivo-wrapped");
    ASSERT_TRUE(settles([&] { return workspace.applicationPath(id).has_value(); }));
    const RuleApplicationReference wrapped{std::nullopt, id, std::nullopt};
    const auto act = [&](AppOp operation) {
        ApplicationActionHandler handler(QStringLiteral("action.application"), operation, workspace, clock);
        return test::runTask(handler.execute(operation, wrapped, {}), 15s);
    };

    const RuleActionExecutionResult launched = act(AppOp::launch);
    ASSERT_EQ(launched.outcome.reason().code, QStringLiteral("action_completed"));
    const qint64 pid = *launched.logDetails.at(QStringLiteral("apiReturned"))
                            .asObject()
                            ->at(QStringLiteral("processIdentifier"))
                            .asInteger();
    started.append(pid);
    EXPECT_EQ(act(AppOp::launch).outcome.reason().code, QStringLiteral("application_already_running"));
    EXPECT_EQ(act(AppOp::quit).outcome.reason().code, QStringLiteral("action_completed"));
    EXPECT_TRUE(workspace.isTerminated(pid));
}

} // namespace
} // namespace mivo
