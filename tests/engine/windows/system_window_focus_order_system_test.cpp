#include "engine/common_variables/focused_window_monitor.h"
#include "engine/common_variables/workspace_application_monitor.h"
#include "engine/windows/system_window_focus_order.h"
#include "platform/linux/system_clock.h"
#include "platform/linux/x11_desktop.h"
#include "platform/linux/x11_window_system.h"
#include "platform/linux/x11_workspace.h"
#include "support/task_helpers.h"
#include "support/xterm_client.h"

#include <QProcess>
#include <gtest/gtest.h>
#include <memory>

namespace mivo {
namespace {

using namespace std::chrono_literals;

struct FocusOrderOnX11 : ::testing::Test {
    SystemClock clock;
    X11Desktop desktop;
    X11Workspace workspace{desktop, clock};
    X11WindowSystem windowSystem{desktop};
    WorkspaceApplicationMonitor applications{workspace};
    FocusedWindowHistoryStore history;
    FocusedWindowMonitor focusedWindow{&windowSystem, &workspace, applications, history};
    SystemWindowFocusOrder order{clock, windowSystem, workspace, applications, focusedWindow};

    static bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 15s) {
        return test::detail::spinUntil(done, limit);
    }
    static void settle() {
        waitFor([] { return false; }, 300ms);
    }
    std::optional<quint64> windowOf(qint64 pid) const {
        for (const DesktopWindow& window : windowSystem.windows()) {
            if (window.processIdentifier == pid) {
                return window.id;
            }
        }
        return std::nullopt;
    }
    bool listed(qint64 pid) const {
        const QList<RunningApplication> running = workspace.runningApplications();
        return windowOf(pid) && std::any_of(running.begin(), running.end(), [&](const RunningApplication& a) {
                   return a.processIdentifier == pid;
               });
    }
    /// The items of `windows`, in the order given.
    QList<WindowSwitcherItem> items(const QList<quint64>& windows) const {
        QList<WindowSwitcherItem> list;
        for (const quint64 id : windows) {
            for (const DesktopWindow& window : windowSystem.windows()) {
                if (window.id == id) {
                    list.append({window.processIdentifier,
                                 ApplicationWindowSnapshot::of(
                                     window, runningApplication(workspace, window.processIdentifier)
                                                 .value_or(RunningApplication()))});
                }
            }
        }
        return list;
    }
    QList<quint64> sorted(const QList<quint64>& windows) {
        QList<quint64> ids;
        for (const WindowSwitcherItem& item : order.sortByFocus(items(windows))) {
            ids.append(item.window->windowIdentifier.toULongLong());
        }
        return ids;
    }
    bool activate(quint64 window) {
        const int exit =
            QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"),
                                                          QStringLiteral("--sync"), QString::number(window)});
        const bool seen = waitFor([&] { return windowSystem.activeWindow() == window; });
        settle();
        return exit == 0 && seen;
    }
};

TEST_F(FocusOrderOnX11, TheOrderFollowsTheStackingAtStartThenTheFocus) {
    test::XtermClient a(QStringLiteral("mivo focus a"));
    test::XtermClient b(QStringLiteral("mivo focus b"));
    test::XtermClient c(QStringLiteral("mivo focus c"));
    ASSERT_TRUE(a.started() && b.started() && c.started());
    ASSERT_TRUE(waitFor([&] {
        return listed(a.processIdentifier()) && listed(b.processIdentifier()) &&
               listed(c.processIdentifier());
    }));
    const quint64 windowA = *windowOf(a.processIdentifier());
    const quint64 windowB = *windowOf(b.processIdentifier());
    const quint64 windowC = *windowOf(c.processIdentifier());
    ASSERT_TRUE(activate(windowA));
    ASSERT_TRUE(activate(windowC));
    const QList<quint64> three{windowA, windowB, windowC};

    // Right after start: the stacking order, front-most first.
    QList<quint64> stacking;
    for (const DesktopWindow& window : windowSystem.windows()) {
        if (three.contains(window.id)) {
            stacking.append(window.id);
        }
    }
    ASSERT_EQ(stacking.first(), windowC);
    order.start();
    EXPECT_EQ(sorted(three), stacking);

    // Then the order in which they were focused, most recent first.
    ASSERT_TRUE(activate(windowB));
    ASSERT_TRUE(activate(windowA));
    ASSERT_TRUE(activate(windowC));
    ASSERT_TRUE(activate(windowB));
    EXPECT_EQ(sorted(three), (QList<quint64>{windowB, windowC, windowA}));
}

TEST_F(FocusOrderOnX11, TheFocusedWindowsPlaceAndSizeAreFollowed) {
    test::XtermClient a(QStringLiteral("mivo frame"));
    ASSERT_TRUE(a.started());
    ASSERT_TRUE(waitFor([&] { return listed(a.processIdentifier()); }));
    const quint64 window = *windowOf(a.processIdentifier());
    ASSERT_TRUE(activate(window));
    int frameChanges = 0;
    const QUuid token = focusedWindow.subscribe({FocusedWindowMonitor::EventType::frameChanged},
                                                [&](const FocusedWindowMonitor::Event&) { ++frameChanges; });
    ASSERT_TRUE(focusedWindow.current());
    const ApplicationWindowFrame before = focusedWindow.current()->frame;
    EXPECT_GT(before.width, 0);
    EXPECT_GT(before.height, 0);

    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("windowsize"), QString::number(window),
                       QString::number(int(before.width) + 120), QString::number(int(before.height) + 80)});
    EXPECT_TRUE(waitFor([&] { return frameChanges > 0; }));
    EXPECT_GT(focusedWindow.current()->frame.width, before.width);
    focusedWindow.unsubscribe(token);
}

} // namespace
} // namespace mivo
