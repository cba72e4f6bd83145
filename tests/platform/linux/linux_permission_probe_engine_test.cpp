#include "platform/linux/linux_permission_probe.h"
#include "platform/sim/simulated_browser_bridge.h"
#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_workspace.h"
#include "support/task_helpers.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace mivo;

namespace {

BrowserConnection chromium(BrowserConnection::State state) {
    return {state, QStringLiteral("Chromium"), QStringLiteral("chromium.desktop"),
            QStringLiteral("/usr/share/mivo/browser-extension")};
}

/// Chromium as the workspace lists it while it runs.
RunningApplication chromiumWindow() {
    return {.processIdentifier = 4242,
            .bundleIdentifier = QStringLiteral("chromium"),
            .bundlePath = QStringLiteral("/usr/share/applications/chromium.desktop"),
            .localizedName = QStringLiteral("Chromium")};
}

} // namespace

TEST(LinuxProbeBrowsers, GoogleChromeFollowsTheExtensionsConnectionAndSafariNeverExists) {
    SimulatedClock clock;
    QTemporaryDir config;
    LinuxPermissionProbe::Options options;
    options.autostartFolder = config.filePath(QStringLiteral("autostart"));
    LinuxPermissionProbe probe(clock, options);
    // Its first readings use the clock, which goes with the test.
    test::runTask(probe.settled());
    // Without a bridge nothing drives the browser.
    EXPECT_FALSE(probe.isAvailable(ProbedPermission::AutomationGoogleChrome));
    EXPECT_EQ(probe.status(ProbedPermission::AutomationGoogleChrome), ProbedStatus::Unsupported);

    SimulatedBrowserBridge browsers(clock);
    SimulatedWorkspace workspace(clock);
    browsers.setConnection(BrowserKind::chrome, chromium(BrowserConnection::State::extensionMissing));
    QList<ProbedPermission> changes;
    QObject::connect(&probe, &PermissionProbe::changed, &probe,
                     [&](ProbedPermission permission) { changes.append(permission); });
    probe.attachBrowsers(browsers, workspace);
    EXPECT_TRUE(probe.isAvailable(ProbedPermission::AutomationGoogleChrome));
    EXPECT_FALSE(probe.isAvailable(ProbedPermission::AutomationSafari));
    EXPECT_EQ(probe.status(ProbedPermission::AutomationGoogleChrome), ProbedStatus::NotDetermined)
        << "the state at attachment is read at once: a closed browser's profiles hold no extension";
    EXPECT_EQ(probe.statusMessage(ProbedPermission::AutomationGoogleChrome),
              QStringLiteral("Add Mivo's extension to Chromium (Settings \u2192 Permissions)."));

    using State = BrowserConnection::State;
    // Each step changes one thing: the bridge's connection, or whether Chromium runs.
    const struct {
        std::optional<State> connection;
        std::optional<bool> chromiumRuns;
        ProbedStatus status;
        AutomationAnswer answer;
        bool targetRuns;
        const char* message;
    } steps[] = {
        {std::nullopt, true, ProbedStatus::NotDetermined, AutomationAnswer::NotDetermined, true,
         "Add Mivo's extension to Chromium (Settings \u2192 Permissions)."},
        {State::connected, std::nullopt, ProbedStatus::Allowed, AutomationAnswer::Allowed, true, ""},
        {State::extensionOff, std::nullopt, ProbedStatus::Denied, AutomationAnswer::Denied, true,
         "Turn on Mivo's extension in Chromium at chrome://extensions."},
        // Whether the browser runs changes nothing: its profiles say where the extension stands.
        {std::nullopt, false, ProbedStatus::Denied, AutomationAnswer::Denied, false,
         "Turn on Mivo's extension in Chromium at chrome://extensions."},
        // Switched on in a closed browser: a rule runs, its action waiting for the connection.
        {State::extensionInstalled, std::nullopt, ProbedStatus::Allowed, AutomationAnswer::Allowed, false,
         ""},
        // A connected extension means a running browser, whatever the windows say.
        {State::connected, std::nullopt, ProbedStatus::Allowed, AutomationAnswer::Allowed, true, ""},
        {State::noBrowser, std::nullopt, ProbedStatus::Unsupported, AutomationAnswer::Unsupported, false,
         "Install Chromium or Google Chrome."},
    };
    ProbedStatus before = probe.status(ProbedPermission::AutomationGoogleChrome);
    int index = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(index++);
        changes.clear();
        if (step.connection) {
            browsers.setConnection(BrowserKind::chrome, *step.connection == State::noBrowser
                                                            ? BrowserConnection{}
                                                            : chromium(*step.connection));
        }
        if (step.chromiumRuns == true) {
            workspace.addApplication(chromiumWindow());
        } else if (step.chromiumRuns == false) {
            workspace.removeApplication(chromiumWindow().processIdentifier);
        }
        EXPECT_EQ(probe.status(ProbedPermission::AutomationGoogleChrome), step.status)
            << probedStatusName(step.status).toStdString();
        const qsizetype announced = step.status == before ? 0 : 1;
        EXPECT_EQ(changes.size(), announced) << "each change is announced once";
        EXPECT_EQ(changes.count(ProbedPermission::AutomationGoogleChrome), announced);
        EXPECT_EQ(probe.isAutomationTargetRunning(kGoogleChromeApplicationID), step.targetRuns);
        EXPECT_EQ(test::runTask(probe.askAutomationPermission(kGoogleChromeApplicationID)), step.answer);
        EXPECT_EQ(probe.statusMessage(ProbedPermission::AutomationGoogleChrome),
                  QString::fromUtf8(step.message));
        before = step.status;
    }
    EXPECT_FALSE(probe.canOpenAutomationTarget(kGoogleChromeApplicationID)) << "no browser to start";

    // Safari has no counterpart, whatever the bridge says of it.
    changes.clear();
    browsers.setConnection(BrowserKind::safari, chromium(BrowserConnection::State::connected));
    EXPECT_EQ(probe.status(ProbedPermission::AutomationSafari), ProbedStatus::Unsupported);
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_FALSE(probe.isAutomationTargetRunning(kSafariApplicationID));
    EXPECT_FALSE(probe.canOpenAutomationTarget(kSafariApplicationID));
    EXPECT_EQ(test::runTask(probe.askAutomationPermission(kSafariApplicationID)),
              AutomationAnswer::Unsupported);
}

TEST(LinuxProbeBrowsers, AClosedBrowserStartsInTheBackgroundAndAnswersOnceItsWindowShows) {
    for (const bool hasDesktopEntry : {true, false}) {
        SCOPED_TRACE(hasDesktopEntry);
        SimulatedClock clock;
        QTemporaryDir config;
        LinuxPermissionProbe::Options options;
        options.autostartFolder = config.filePath(QStringLiteral("autostart"));
        LinuxPermissionProbe probe(clock, options);
        test::runTask(probe.settled());
        SimulatedBrowserBridge browsers(clock);
        SimulatedWorkspace workspace(clock);
        if (hasDesktopEntry) {
            workspace.setApplicationPath(QStringLiteral("chromium"),
                                         QStringLiteral("/usr/share/applications/chromium.desktop"));
        }
        workspace.setOpenAnswer(chromiumWindow());
        browsers.setConnection(BrowserKind::chrome, chromium(BrowserConnection::State::extensionInstalled));
        probe.attachBrowsers(browsers, workspace);
        ASSERT_FALSE(probe.isAutomationTargetRunning(kGoogleChromeApplicationID));
        ASSERT_TRUE(probe.canOpenAutomationTarget(kGoogleChromeApplicationID));

        std::optional<std::optional<OpenedApplication>> answer;
        std::optional<QString> error;
        probe.openAutomationTargetInBackground(
            kGoogleChromeApplicationID,
            [&](std::optional<OpenedApplication> application, std::optional<QString> failure) {
                answer = application;
                error = failure;
            });
        EXPECT_EQ(workspace.openedPaths(),
                  hasDesktopEntry ? QStringList{QStringLiteral("/usr/share/applications/chromium.desktop")}
                                  : QStringList{});
        EXPECT_TRUE(workspace.requests().isEmpty()) << "the browser is not brought forward";
        ASSERT_TRUE(answer.has_value()) << "the action's run waits for the extension, not the start";
        if (!hasDesktopEntry) {
            EXPECT_FALSE(answer->has_value());
            EXPECT_EQ(error, QStringLiteral("No desktop entry starts Chromium."));
            continue;
        }
        ASSERT_TRUE(answer->has_value());
        EXPECT_EQ((*answer)->processID, chromiumWindow().processIdentifier);
        EXPECT_EQ(error, std::nullopt);
        EXPECT_EQ(probe.status(ProbedPermission::AutomationGoogleChrome), ProbedStatus::Allowed);
    }
}

TEST(LinuxProbeBrowsers, AClosedBrowserWhoseExtensionIsOffIsNotStarted) {
    SimulatedClock clock;
    QTemporaryDir config;
    LinuxPermissionProbe::Options options;
    options.autostartFolder = config.filePath(QStringLiteral("autostart"));
    LinuxPermissionProbe probe(clock, options);
    test::runTask(probe.settled());
    SimulatedBrowserBridge browsers(clock);
    SimulatedWorkspace workspace(clock);
    workspace.setApplicationPath(QStringLiteral("chromium"),
                                 QStringLiteral("/usr/share/applications/chromium.desktop"));
    workspace.setOpenAnswer(chromiumWindow());
    browsers.setConnection(BrowserKind::chrome, chromium(BrowserConnection::State::extensionOff));
    probe.attachBrowsers(browsers, workspace);
    std::optional<QString> error;
    bool answered = false;
    probe.openAutomationTargetInBackground(
        kGoogleChromeApplicationID,
        [&](std::optional<OpenedApplication> application, std::optional<QString> failure) {
            answered = !application.has_value();
            error = failure;
        });
    EXPECT_TRUE(answered);
    EXPECT_EQ(error, QStringLiteral("Turn on Mivo's extension in Chromium at chrome://extensions."));
    EXPECT_TRUE(workspace.openedPaths().isEmpty());
}

TEST(LinuxProbeBrowsers, ABridgeThatOutlivesTheProbeCallsNothingOfIt) {
    SimulatedClock clock;
    SimulatedBrowserBridge browsers(clock);
    {
        QTemporaryDir config;
        LinuxPermissionProbe::Options options;
        options.autostartFolder = config.filePath(QStringLiteral("autostart"));
        LinuxPermissionProbe probe(clock, options);
        test::runTask(probe.settled());
        SimulatedWorkspace workspace(clock);
        probe.attachBrowsers(browsers, workspace);
    }
    // Under the address sanitizer a call into the gone probe fails the test.
    browsers.setConnection(BrowserKind::chrome, chromium(BrowserConnection::State::connected));
}
