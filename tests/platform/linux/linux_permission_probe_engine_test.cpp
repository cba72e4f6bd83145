#include "platform/linux/linux_permission_probe.h"
#include "platform/sim/simulated_browser_bridge.h"
#include "platform/sim/simulated_clock.h"
#include "support/task_helpers.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace mivo;

namespace {

BrowserConnection chromium(BrowserConnection::State state) {
    return {state, QStringLiteral("Chromium"), QStringLiteral("chromium.desktop"),
            QStringLiteral("/usr/share/mivo/browser-extension")};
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
    browsers.setConnection(BrowserKind::chrome, chromium(BrowserConnection::State::extensionMissing));
    QList<ProbedPermission> changes;
    QObject::connect(&probe, &PermissionProbe::changed, &probe,
                     [&](ProbedPermission permission) { changes.append(permission); });
    probe.attachBrowsers(browsers);
    EXPECT_TRUE(probe.isAvailable(ProbedPermission::AutomationGoogleChrome));
    EXPECT_FALSE(probe.isAvailable(ProbedPermission::AutomationSafari));
    EXPECT_EQ(probe.status(ProbedPermission::AutomationGoogleChrome), ProbedStatus::NotDetermined)
        << "the state at attachment is read at once";

    const struct {
        BrowserConnection connection;
        ProbedStatus status;
        AutomationAnswer answer;
    } cases[] = {
        {chromium(BrowserConnection::State::connected), ProbedStatus::Allowed, AutomationAnswer::Allowed},
        {chromium(BrowserConnection::State::extensionMissing), ProbedStatus::NotDetermined,
         AutomationAnswer::NotDetermined},
        {BrowserConnection{}, ProbedStatus::Unsupported, AutomationAnswer::Unsupported},
    };
    for (const auto& each : cases) {
        changes.clear();
        browsers.setConnection(BrowserKind::chrome, each.connection);
        EXPECT_EQ(probe.status(ProbedPermission::AutomationGoogleChrome), each.status)
            << probedStatusName(each.status).toStdString();
        EXPECT_EQ(changes, QList<ProbedPermission>{ProbedPermission::AutomationGoogleChrome})
            << "each change is announced once";
        EXPECT_EQ(test::runTask(probe.askAutomationPermission(kGoogleChromeApplicationID)), each.answer);
    }

    // Safari has no counterpart, whatever the bridge says of it.
    changes.clear();
    browsers.setConnection(BrowserKind::safari, chromium(BrowserConnection::State::connected));
    EXPECT_EQ(probe.status(ProbedPermission::AutomationSafari), ProbedStatus::Unsupported);
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_EQ(test::runTask(probe.askAutomationPermission(kSafariApplicationID)),
              AutomationAnswer::Unsupported);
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
        probe.attachBrowsers(browsers);
    }
    // Under the address sanitizer a call into the gone probe fails the test.
    browsers.setConnection(BrowserKind::chrome, chromium(BrowserConnection::State::connected));
}
