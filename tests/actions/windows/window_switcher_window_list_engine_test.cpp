#include "actions/windows/window_switcher_presenter.h"
#include "actions/windows/window_switcher_window_list.h"
#include "engine/common_variables/focused_window_monitor.h"
#include "engine/common_variables/workspace_application_monitor.h"
#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_permission_probe.h"
#include "platform/sim/simulated_screens.h"
#include "platform/sim/simulated_window_system.h"
#include "platform/sim/simulated_workspace.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;

void turn() { QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall); }

RunningApplication app(qint64 process) {
    return {
        process, QStringLiteral("org.example.App%1").arg(process), {}, QStringLiteral("App %1").arg(process)};
}

/// Windows are numbered after their process: 11 and 12 belong to process 1, 21 to process 2.
qint64 ownerOf(quint64 window) { return qint64(window / 10); }

struct FakePresenter final : WindowSwitcherPresenter {
    std::optional<WindowSwitcherPanelWindow> panel;
    QList<int> preloaded;
    int panelsMade = 0;
    std::optional<WindowSwitcherPanelWindow> panelWindow() const override { return panel; }
    void preloadApplicationIcons(const QList<WindowSwitcherItem>& items) override {
        preloaded.append(items.size());
    }
    void makePanel() override {
        ++panelsMade;
        panel = WindowSwitcherPanelWindow{999, QRect(0, 0, 10, 10)};
    }
    QCoro::Task<WindowSwitcherPresentationResult>
    choose(QList<WindowSwitcherItem>, WindowSwitcherInteractionMode, WindowSwitcherPresentationLayout, bool,
           std::chrono::nanoseconds, CancellationToken) override {
        co_return WindowSwitcherPresentationResult{};
    }
};

struct WindowSwitcherListTest : ::testing::Test {
    SimulatedClock clock;
    SimulatedWorkspace workspace{clock};
    SimulatedWindowSystem windows;
    SimulatedScreens screens;
    SimulatedPermissionProbe probe;
    WorkspaceApplicationMonitor applications{workspace};
    FocusedWindowHistoryStore history;
    FocusedWindowMonitor focusedWindow{&windows, &workspace, applications, history};
    SystemWindowFocusOrder order{clock, windows, workspace, applications, focusedWindow};
    WindowSwitcherWindowList list{
        std::make_shared<const RuleWindowActionSupport>(workspace, windows, screens, clock, &probe, nullptr),
        workspace, clock, &probe, order};
    FakePresenter presenter;

    void SetUp() override {
        probe.setStatus(ProbedPermission::Accessibility, ProbedStatus::Allowed);
        order.setSwitcherCache(&list);
    }
    void TearDown() override { order.stop(); }

    /// The windows, front to back, with their applications; `withoutWindows`: applications only.
    void show(const QList<quint64>& ids, const QList<qint64>& withoutWindows = {}) {
        for (const quint64 id : ids) {
            workspace.addApplication(app(ownerOf(id)));
        }
        for (const qint64 process : withoutWindows) {
            workspace.addApplication(app(process));
        }
        QList<DesktopWindow> desktop;
        for (const quint64 id : ids) {
            desktop.append(
                {id, ownerOf(id), QStringLiteral("Window %1").arg(id), QRect(int(id) * 10, 0, 100, 100)});
        }
        windows.setWindows(desktop);
        turn();
    }
    /// The cached items, by window or "app N".
    QStringList cached() const {
        QStringList names;
        for (const WindowSwitcherItem& item : list.cachedItems().value_or(QList<WindowSwitcherItem>())) {
            names.append(item.window ? item.window->windowIdentifier
                                     : QStringLiteral("app %1").arg(item.processIdentifier));
        }
        return names;
    }
};

TEST_F(WindowSwitcherListTest, StartAsksForOneRebuildAfterTheFocusedWindowIsRecorded) {
    show({11, 21}, {3});
    workspace.setFrontmost(2);
    windows.setActiveWindow(21);
    turn();
    EXPECT_TRUE(list.windowSwitcherItems().isEmpty()) << "nothing before the first rebuild";
    order.start();
    EXPECT_TRUE(list.isPrewarmPending());
    clock.advance(149ms);
    EXPECT_FALSE(list.cachedItems());
    clock.advance(1ms);
    EXPECT_EQ(cached(), (QStringList{u"11"_qs, u"21"_qs, u"app 3"_qs}));
    const QList<WindowSwitcherItem> items = list.windowSwitcherItems();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items.first().window->windowIdentifier, u"21"_qs) << "the focused window first";
    EXPECT_EQ(items.last().appName, u"App 3"_qs);
    EXPECT_EQ(items.last().windowTitle, u"App 3"_qs);
    EXPECT_EQ(items.first().windowTitle, u"Window 21"_qs);
}

TEST_F(WindowSwitcherListTest, ABurstOfRequestsLeadsToOneRebuild) {
    show({11});
    list.setPresenter(&presenter);
    for (int request = 0; request < 3; ++request) {
        list.scheduleWindowSwitcherPrewarm();
        clock.advance(50ms);
    }
    EXPECT_TRUE(presenter.preloaded.isEmpty());
    clock.advance(100ms);
    EXPECT_EQ(presenter.preloaded.size(), 1);
    clock.advance(1s);
    EXPECT_EQ(presenter.preloaded.size(), 1);
}

TEST_F(WindowSwitcherListTest, APrewarmPreloadsTheFirstIconsAndMakesThePanelOnce) {
    QList<qint64> processes;
    for (qint64 process = 100; process < 200; ++process) {
        processes.append(process);
    }
    show({}, processes);
    list.setPresenter(&presenter);
    list.scheduleWindowSwitcherPrewarm();
    clock.advance(150ms);
    list.scheduleWindowSwitcherPrewarm();
    clock.advance(150ms);
    EXPECT_EQ(list.cachedItems()->size(), 100);
    EXPECT_EQ(presenter.preloaded, (QList<int>{64, 64}));
    EXPECT_EQ(presenter.panelsMade, 1);

    list.setPresenter(nullptr);
    workspace.addApplication(app(7));
    list.scheduleWindowSwitcherPrewarm();
    clock.advance(150ms);
    EXPECT_EQ(list.cachedItems()->size(), 101) << "rebuilt without a presenter";
}

TEST_F(WindowSwitcherListTest, FocusQuitAndClosingPatchTheList) {
    show({11, 12, 21}, {3});
    workspace.setFrontmost(1);
    windows.setActiveWindow(11);
    turn();
    order.start();
    clock.advance(150ms);
    ASSERT_EQ(cached(), (QStringList{u"11"_qs, u"12"_qs, u"21"_qs, u"app 3"_qs}));

    // A window of an application listed without one: the application item gives way.
    workspace.addApplication(app(3));
    QList<DesktopWindow> desktop = windows.windows();
    desktop.append({31, 3, u"Window 31"_qs, QRect(310, 0, 100, 100)});
    windows.setWindows(desktop);
    workspace.setFrontmost(3);
    windows.setActiveWindow(31);
    turn();
    clock.advance(20ms);
    turn();
    EXPECT_TRUE(list.isPrewarmPending()) << "the new window asks for a rebuild, not yet run";
    EXPECT_EQ(cached(), (QStringList{u"11"_qs, u"12"_qs, u"21"_qs, u"31"_qs}));

    desktop.removeIf([](const DesktopWindow& window) { return window.id == 12; });
    windows.setWindows(desktop);
    turn();
    EXPECT_EQ(cached(), (QStringList{u"11"_qs, u"21"_qs, u"31"_qs})) << "a closed window goes alone";

    workspace.removeApplication(1);
    turn();
    EXPECT_FALSE(cached().contains(u"11"_qs)) << "a quit application goes with its windows";

    order.stop();
    EXPECT_FALSE(list.cachedItems()) << "stopping drops the list";
}

TEST_F(WindowSwitcherListTest, APendingPrewarmNeverWritesAfterCancelling) {
    show({11});
    list.scheduleWindowSwitcherPrewarm();
    clock.advance(100ms);
    list.cancelWindowSwitcherPrewarm();
    clock.advance(1s);
    EXPECT_FALSE(list.cachedItems());
}

TEST_F(WindowSwitcherListTest, ATrustChangeMakesTheListUnusableUntilTheNextRebuild) {
    show({11});
    list.scheduleWindowSwitcherPrewarm();
    clock.advance(150ms);
    EXPECT_EQ(list.windowSwitcherItems().size(), 1);
    probe.setStatus(ProbedPermission::Accessibility, ProbedStatus::Denied);
    EXPECT_TRUE(list.windowSwitcherItems().isEmpty());
    EXPECT_TRUE(list.isPrewarmPending());
    clock.advance(150ms);
    const QList<WindowSwitcherItem> untrusted = list.windowSwitcherItems();
    ASSERT_EQ(untrusted.size(), 1);
    EXPECT_FALSE(untrusted.first().window) << "without trust only the application is listed";
}

TEST_F(WindowSwitcherListTest, AFailedActivationLeavesNoSelectionIntent) {
    order.setSelectionIntent({1, std::nullopt});
    EXPECT_TRUE(order.hasSelectionIntent());
    order.clearSelectionIntent();
    EXPECT_FALSE(order.hasSelectionIntent());
}

} // namespace
} // namespace mivo
