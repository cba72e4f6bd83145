#include "engine/applications/rule_application_runtime_support.h"
#include "platform/linux/system_clock.h"
#include "platform/linux/x11_desktop.h"
#include "platform/linux/x11_workspace.h"
#include "support/task_helpers.h"
#include "support/xterm_client.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;

TEST(ApplicationActivation, BringsARealXtermWindowForward) {
    SystemClock clock;
    X11Desktop desktop;
    X11Workspace workspace(desktop, clock);
    RuleApplicationRuntimeSupport support(workspace, clock);
    const auto running = [&](qint64 pid) -> std::optional<RunningApplication> {
        for (const RunningApplication& app : workspace.runningApplications()) {
            if (app.processIdentifier == pid) {
                return app;
            }
        }
        return std::nullopt;
    };

    test::XtermClient target(QStringLiteral("mivo target"));
    ASSERT_TRUE(target.started());
    const qint64 pid = target.processIdentifier();
    ASSERT_TRUE(test::detail::spinUntil([&] { return running(pid).has_value(); }, 15s));
    test::XtermClient other(QStringLiteral("mivo other"));
    ASSERT_TRUE(other.started());
    // The window manager focuses a new window; until then the target may still be active.
    ASSERT_TRUE(test::detail::spinUntil(
        [&] { return workspace.frontmostProcessIdentifier() == other.processIdentifier(); }, 15s));
    ASSERT_FALSE(workspace.isActive(pid));

    const RuleApplicationActivationResult result =
        test::runTask(support.activateApplication(*running(pid)), 10000ms);
    EXPECT_TRUE(result.succeeded);
    EXPECT_TRUE(result.isActive);
    EXPECT_EQ(result.apiLog, u"_NET_ACTIVE_WINDOW: true"_qs) << "X11 has no yielding and one request";
    const quint64 window = desktop.state().windowToActivate.value(pid);
    ASSERT_NE(window, 0u);
    EXPECT_EQ(test::activeWindowOnDisplay(), quint32(window))
        << "the display itself names the target's window";
}

TEST(ApplicationActivation, AProcessWithoutWindowsOrPathEndsUnsuccessfulAtOnce) {
    SystemClock clock;
    X11Desktop desktop;
    X11Workspace workspace(desktop, clock);
    RuleApplicationRuntimeSupport support(workspace, clock);
    RunningApplication windowless;
    windowless.processIdentifier = 1;
    const RuleApplicationActivationResult result =
        test::runTask(support.activateApplication(windowless), 5000ms);
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.apiLog, u"_NET_ACTIVE_WINDOW: false\nExec: not_called: bundle_url_unavailable"_qs);
}

} // namespace
} // namespace mivo
