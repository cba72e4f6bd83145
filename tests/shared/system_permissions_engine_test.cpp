#include "platform/linux/linux_permission_probe.h"
#include "shared/system_permissions.h"
#include "simulated_platform_fixture.h"
#include "support/task_helpers.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace mivo;
using namespace std::chrono_literals;
using Req = RuleSystemPermissionRequirement;
using Status = RuleSystemPermissionStatus;
using OpenBehaviour = SimulatedPermissionProbe::OpenBehaviour;

namespace {

class Permissions : public ::testing::Test {
protected:
    void SetUp() override {
        // Fill the cache, so that a later full refresh shows as an announced change.
        permissions.cache().current(allRuleSystemPermissionRequirements());
        test::runQueuedCalls();
        announcedBefore = changes.count();
    }

    /// Whether a full refresh of the cache ran since the last call: a silent change of the
    /// probe is only picked up (and announced) by one.
    bool fullRefreshRan() {
        test::runQueuedCalls();
        const bool ran = changes.count() > announcedBefore;
        announcedBefore = changes.count();
        return ran;
    }
    void changeSilently() {
        const auto now = sim.probe.status(ProbedPermission::Accessibility);
        sim.probe.setStatus(ProbedPermission::Accessibility,
                            now == ProbedStatus::Allowed ? ProbedStatus::Denied : ProbedStatus::Allowed);
    }

    test::SimulatedPlatform sim;
    SystemPermissions permissions{sim.platform};
    test::NotificationCounter changes{sim.hub, QStringLiteral("systemPermissionStatusDidChange")};
    test::NotificationCounter settingsShown{sim.hub, QStringLiteral("openAppSettingsRequested")};
    int announcedBefore = 0;
};

} // namespace

TEST_F(Permissions, PreparingSkipsEverythingButAutomation) {
    sim.probe.setAutomationTargetInstalled(kSafariApplicationID, true);
    test::runTask(permissions.prepareAutomationTargets(
        {Req::accessibility, Req::notifications, Req::translationShortcut, Req::launchAtLogin}));
    EXPECT_TRUE(sim.probe.openedTargets().isEmpty());
    EXPECT_TRUE(sim.probe.askedAutomationTargets().isEmpty());
}

TEST_F(Permissions, PreparingStartsAndAsksEachTargetInOrder) {
    // Safari runs: asked without opening. Chrome is installed: opened in the background, then
    // asked. System Events is not installed: nothing.
    sim.probe.setAutomationTargetRunning(kSafariApplicationID, true);
    sim.probe.setAutomationTargetInstalled(kGoogleChromeApplicationID, true);
    test::runTask(permissions.prepareAutomationTargets({Req::automationSafari, Req::automationGoogleChrome,
                                                        Req::automationSystemEvents, Req::automationSafari}));
    EXPECT_EQ(sim.probe.openedTargets(), QStringList{kGoogleChromeApplicationID});
    EXPECT_EQ(sim.probe.askedAutomationTargets(),
              (QStringList{kSafariApplicationID, kGoogleChromeApplicationID, kSafariApplicationID}));
}

TEST_F(Permissions, PreparingAsksNothingOfATargetThatDoesNotOpen) {
    sim.probe.setAutomationTargetInstalled(kGoogleChromeApplicationID, true);
    sim.probe.setAutomationTargetInstalled(kSystemEventsApplicationID, true);
    sim.probe.setOpenBehaviour(OpenBehaviour::Fails);
    test::runTask(
        permissions.prepareAutomationTargets({Req::automationGoogleChrome, Req::automationSystemEvents}));
    EXPECT_EQ(sim.probe.openedTargets().size(), 2);
    EXPECT_TRUE(sim.probe.askedAutomationTargets().isEmpty());

    // An open that never answers is given up after 10 s and the next target is handled.
    sim.probe.setOpenBehaviour(OpenBehaviour::Held);
    sim.probe.setAutomationTargetRunning(kSafariApplicationID, true);
    test::TaskProbe<void> preparing(
        permissions.prepareAutomationTargets({Req::automationGoogleChrome, Req::automationSafari}));
    sim.clock.advance(9999ms);
    EXPECT_FALSE(preparing.done());
    sim.clock.advance(1ms);
    ASSERT_TRUE(preparing.done());
    EXPECT_EQ(sim.probe.askedAutomationTargets(), QStringList{kSafariApplicationID});
    EXPECT_EQ(sim.probe.answerHeldOpens(OpenedApplication{kGoogleChromeApplicationID, 1}, std::nullopt), 1);
    EXPECT_EQ(sim.probe.askedAutomationTargets().size(), 1) << "a late answer asks nothing";
}

TEST_F(Permissions, CancelledPreparationAsksNothingMore) {
    sim.probe.setOpenBehaviour(OpenBehaviour::Held);
    sim.probe.setAutomationTargetInstalled(kGoogleChromeApplicationID, true);
    sim.probe.setAutomationTargetRunning(kSafariApplicationID, true);
    CancellationSource action;
    test::TaskProbe<void> preparing(permissions.prepareAutomationTargets(
        {Req::automationGoogleChrome, Req::automationSafari}, action.token()));
    action.cancel();
    ASSERT_TRUE(preparing.done());
    EXPECT_FALSE(preparing.failed());
    EXPECT_TRUE(sim.probe.askedAutomationTargets().isEmpty());
    sim.probe.answerHeldOpens(std::nullopt, QStringLiteral("gone"));
}

TEST_F(Permissions, LaunchAtLoginOnlyShowsTheApplicationSettings) {
    changeSilently();
    permissions.performResolution(Req::launchAtLogin);
    EXPECT_EQ(settingsShown.count(), 1);
    EXPECT_FALSE(fullRefreshRan());
}

TEST_F(Permissions, NotificationResolutionByState) {
    struct Case {
        ProbedStatus state;
        std::optional<ProbedStatus> answer;
        int prompts;
        int settingsShown;
        Status after;
    };
    const Case cases[] = {
        {ProbedStatus::NotDetermined, ProbedStatus::Allowed, 1, 0, Status::allowed},
        {ProbedStatus::NotDetermined, ProbedStatus::Denied, 1, 1, Status::denied},
        {ProbedStatus::Denied, std::nullopt, 0, 1, Status::denied},
        {ProbedStatus::Unsupported, std::nullopt, 0, 1, Status::unsupported},
        {ProbedStatus::Allowed, std::nullopt, 0, 0, Status::allowed},
    };
    int prompts = 0;
    int shown = 0;
    for (const auto& c : cases) {
        sim.probe.setStatus(ProbedPermission::Notifications, c.state);
        if (c.answer) {
            sim.probe.setNotificationPromptAnswer(*c.answer);
        }
        test::runTask(permissions.access().requestNotificationPermission());
        prompts += c.prompts;
        shown += c.settingsShown;
        EXPECT_EQ(sim.probe.notificationRequests(), prompts) << static_cast<int>(c.state);
        EXPECT_EQ(settingsShown.count(), shown) << static_cast<int>(c.state);
        EXPECT_EQ(permissions.access().cachedNotificationStatus(), c.after);
    }
}

TEST_F(Permissions, RefusedScreenRecordingRefreshesThenShowsSettings) {
    sim.probe.setScreenCaptureGrant(false);
    changeSilently();
    permissions.performResolution(Req::screenRecording);
    EXPECT_TRUE(fullRefreshRan());
    EXPECT_EQ(settingsShown.count(), 1);
    EXPECT_EQ(sim.probe.screenCaptureRequests(), 1);

    sim.probe.setScreenCaptureGrant(true);
    permissions.performResolution(Req::screenRecording);
    test::runQueuedCalls();
    EXPECT_EQ(settingsShown.count(), 1);
}

TEST_F(Permissions, BluetoothWaitsForTheUsersAnswer) {
    sim.probe.setStatus(ProbedPermission::Bluetooth, ProbedStatus::Allowed);
    permissions.performResolution(Req::bluetooth);
    EXPECT_EQ(settingsShown.count(), 1) << "decided: the settings open";
    EXPECT_EQ(sim.probe.bluetoothRequests(), 0);

    sim.probe.setStatus(ProbedPermission::Bluetooth, ProbedStatus::NotDetermined);
    fullRefreshRan();
    permissions.performResolution(Req::bluetooth);
    EXPECT_EQ(sim.probe.bluetoothRequests(), 1);
    sim.clock.advance(5s);
    EXPECT_FALSE(fullRefreshRan());
    sim.probe.setStatus(ProbedPermission::Bluetooth, ProbedStatus::Denied);
    EXPECT_TRUE(fullRefreshRan()) << "the answer refreshes the cache";
    EXPECT_EQ(permissions.cache().signature({Req::bluetooth}), "bluetooth=denied");
    EXPECT_EQ(sim.clock.pendingTimerCount(), 0u);

    // No answer within 30 s: the wait ends quietly.
    sim.probe.setStatus(ProbedPermission::Bluetooth, ProbedStatus::NotDetermined);
    permissions.performResolution(Req::bluetooth);
    sim.clock.advance(30s);
    EXPECT_EQ(sim.clock.pendingTimerCount(), 0u);
}

TEST_F(Permissions, AutomationRequestsAlwaysRefresh) {
    // Not installed: no prompt, no settings, but a refresh.
    changeSilently();
    permissions.performResolution(Req::automationGoogleChrome);
    EXPECT_TRUE(fullRefreshRan());
    EXPECT_TRUE(sim.probe.askedAutomationTargets().isEmpty());
    EXPECT_EQ(settingsShown.count(), 0);

    // Running and denied: asked, settings shown, refreshed.
    sim.probe.setAutomationTargetRunning(kSafariApplicationID, true);
    sim.probe.setAutomationAnswer(kSafariApplicationID, AutomationAnswer::Denied);
    changeSilently();
    permissions.performResolution(Req::automationSafari);
    EXPECT_TRUE(fullRefreshRan());
    EXPECT_EQ(sim.probe.askedAutomationTargets(), QStringList{kSafariApplicationID});
    EXPECT_EQ(settingsShown.count(), 1);

    // System Events installed: started, asked, refreshed.
    sim.probe.setAutomationTargetInstalled(kSystemEventsApplicationID, true);
    changeSilently();
    permissions.performResolution(Req::automationSystemEvents);
    EXPECT_TRUE(fullRefreshRan());
    EXPECT_EQ(sim.probe.openedTargets(), QStringList{kSystemEventsApplicationID});
    EXPECT_EQ(sim.probe.askedAutomationTargets().last(), kSystemEventsApplicationID);
}

TEST_F(Permissions, AutomationAnswersMapToStatuses) {
    const std::pair<AutomationAnswer, Status> cases[] = {
        {AutomationAnswer::Allowed, Status::allowed},
        {AutomationAnswer::NotDetermined, Status::notDetermined},
        {AutomationAnswer::Denied, Status::denied},
        {AutomationAnswer::Unsupported, Status::unsupported},
    };
    sim.probe.setAutomationTargetRunning(kSystemEventsApplicationID, true);
    sim.probe.setAutomationTargetRunning(kGoogleChromeApplicationID, true);
    for (const auto& [answer, status] : cases) {
        sim.probe.setAutomationAnswer(kGoogleChromeApplicationID, answer);
        sim.probe.setAutomationAnswer(kSystemEventsApplicationID, answer);
        EXPECT_EQ(test::runTask(permissions.access().automationPermissionStatus(kGoogleChromeApplicationID)),
                  status);
        EXPECT_EQ(test::runTask(permissions.access().systemEventsAutomationPermission()), status);
    }
    // A target that is not running: allowed for an application, "not running" for System Events.
    sim.probe.setAutomationTargetRunning(kSystemEventsApplicationID, false);
    sim.probe.setAutomationTargetRunning(kGoogleChromeApplicationID, false);
    EXPECT_EQ(test::runTask(permissions.access().automationPermissionStatus(kGoogleChromeApplicationID)),
              Status::allowed);
    EXPECT_FALSE(test::runTask(permissions.access().systemEventsAutomationPermission()).has_value());
}

TEST_F(Permissions, GoogleChromesStepFollowsTheBrowsersConnection) {
    // A browser without Mivo's extension: started from its desktop entry, nothing asked; the
    // steps there are the card's (no file manager is asked, as none may run).
    sim.workspace.setApplicationPath(QStringLiteral("google-chrome"),
                                     QStringLiteral("/usr/share/applications/google-chrome.desktop"));
    sim.browsers.setConnection(BrowserKind::chrome,
                               {BrowserConnection::State::extensionMissing, QStringLiteral("Google Chrome"),
                                QStringLiteral("google-chrome.desktop"),
                                QStringLiteral("/opt/mivo/extension")});
    permissions.performResolution(Req::automationGoogleChrome);
    test::runQueuedCalls();
    EXPECT_EQ(sim.workspace.openedPaths(),
              QStringList{QStringLiteral("/usr/share/applications/google-chrome.desktop")});
    EXPECT_TRUE(sim.workspace.fileManagerRequests().isEmpty());
    EXPECT_TRUE(sim.probe.askedAutomationTargets().isEmpty());
    EXPECT_EQ(settingsShown.count(), 0);

    // No browser, and so no automation here: the settings, which say what to install.
    sim.browsers.setConnection(BrowserKind::chrome, BrowserConnection{});
    sim.probe.setStatus(ProbedPermission::AutomationGoogleChrome, ProbedStatus::Unsupported);
    permissions.performResolution(Req::automationGoogleChrome);
    test::runQueuedCalls();
    EXPECT_EQ(settingsShown.count(), 1);
    EXPECT_EQ(sim.workspace.openedPaths().size(), 1);
}

TEST_F(Permissions, DarkAppearanceFollowsTheDesktop) {
    EXPECT_FALSE(permissions.access().systemUsesDarkAppearance());
    sim.appearance.setDark(true);
    EXPECT_TRUE(permissions.access().systemUsesDarkAppearance());
}

TEST(LinuxBrowserPreparation, AClosedBrowserIsJudgedByItsProfilesAndStartedForAnAction) {
    // The whole chain an action runs: what blocks the rule, prepare, refresh, then what still
    // blocks it.
    using State = BrowserConnection::State;
    const struct {
        const char* name;
        State state;
        QList<Status> blocking;
        const char* message;
    } cases[] = {
        {"switched on in a profile", State::extensionInstalled, {}, ""},
        {"missing",
         State::extensionMissing,
         {Status::notDetermined},
         "Add Mivo's extension to Chromium (Settings \u2192 Permissions)."},
        {"switched off",
         State::extensionOff,
         {Status::denied},
         "Turn on Mivo's extension in Chromium at chrome://extensions."},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        test::SimulatedPlatform sim;
        QTemporaryDir config;
        LinuxPermissionProbe::Options options;
        options.autostartFolder = config.filePath(QStringLiteral("autostart"));
        LinuxPermissionProbe probe(sim.clock, options);
        test::runTask(probe.settled());
        sim.workspace.setApplicationPath(QStringLiteral("chromium"),
                                         QStringLiteral("/usr/share/applications/chromium.desktop"));
        sim.workspace.setOpenAnswer(
            RunningApplication{.processIdentifier = 4242,
                               .bundleIdentifier = QStringLiteral("chromium"),
                               .bundlePath = QStringLiteral("/usr/share/applications/chromium.desktop"),
                               .localizedName = QStringLiteral("Chromium")});
        sim.browsers.setConnection(BrowserKind::chrome,
                                   BrowserConnection{each.state, QStringLiteral("Chromium"),
                                                     QStringLiteral("chromium.desktop"),
                                                     QStringLiteral("/usr/share/mivo/browser-extension")});
        probe.attachBrowsers(sim.browsers, sim.workspace);
        Platform platform = sim.platform;
        platform.permissions = &probe;
        SystemPermissions permissions{platform};
        const QList<Req> requirements{Req::automationGoogleChrome};
        test::runTask(permissions.cache().refreshStatuses(requirements));
        const auto blocking = [&] {
            QList<Status> statuses;
            for (const auto& state : permissions.cache().unsatisfiedRequirements(requirements)) {
                statuses.append(state.status);
                EXPECT_EQ(state.message, QString::fromUtf8(each.message)) << "the readiness line's words";
            }
            return statuses;
        };
        EXPECT_EQ(blocking(), each.blocking) << "with the browser closed";
        if (!each.blocking.isEmpty()) {
            continue;
        }
        test::TaskProbe<void> preparing(permissions.prepareAutomationTargets(requirements));
        EXPECT_EQ(sim.workspace.openedPaths(),
                  QStringList{QStringLiteral("/usr/share/applications/chromium.desktop")});
        for (int step = 0; step < 300 && !preparing.done(); ++step) {
            sim.clock.advance(100ms);
            test::runQueuedCalls();
        }
        ASSERT_TRUE(preparing.done()) << "the wait is bounded";
        test::runTask(permissions.cache().refreshStatuses(requirements));
        EXPECT_EQ(blocking(), each.blocking);
    }
}
