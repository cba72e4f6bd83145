#include "engine/common_variables/focused_window_monitor.h"
#include "engine/common_variables/workspace_application_monitor.h"
#include "engine/windows/system_window_focus_order.h"
#include "platform/sim/simulated_clock.h"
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

struct Fixture {
    SimulatedClock clock{QDateTime(QDate(2024, 1, 1), QTime(9, 0), Qt::UTC)};
    SimulatedWorkspace workspace{clock};
    SimulatedWindowSystem windows;
    WorkspaceApplicationMonitor applications{workspace};
    FocusedWindowHistoryStore history;
    FocusedWindowMonitor focusedWindow{&windows, &workspace, applications, history};
    SystemWindowFocusOrder order{clock, windows, workspace, applications, focusedWindow};

    /// The windows, front to back, and their applications.
    void show(const QList<quint64>& ids) {
        for (const quint64 id : ids) {
            workspace.addApplication(app(ownerOf(id)));
        }
        QList<DesktopWindow> list;
        for (const quint64 id : ids) {
            list.append({id, ownerOf(id), QStringLiteral("Window %1").arg(id), QRect(0, 0, 100, 100), false});
        }
        windows.setWindows(list);
        turn();
    }
    void focus(quint64 id) { windows.setActiveWindow(id); }
    void activate(qint64 process) {
        workspace.setFrontmost(process);
        turn();
    }

    /// `items` as sorted, by window (or "app N" for an application without one).
    QStringList sorted(const QList<WindowSwitcherItem>& items) {
        QStringList names;
        for (const WindowSwitcherItem& item : order.sortByFocus(items)) {
            names.append(item.window ? item.window->windowIdentifier
                                     : QStringLiteral("app %1").arg(item.processIdentifier));
        }
        return names;
    }
    QStringList sortedWindows(const QList<quint64>& ids) {
        QList<WindowSwitcherItem> items;
        for (const quint64 id : ids) {
            items.append(item(id));
        }
        return sorted(items);
    }
    static WindowSwitcherItem item(quint64 window) {
        return {ownerOf(window), ApplicationWindowSnapshot::of({window, ownerOf(window), {}, {}, false},
                                                               app(ownerOf(window)))};
    }
    std::optional<quint64> recency(quint64 window) const {
        return order.windowRecency(ownerOf(window), QString::number(window));
    }
};

QStringList names(std::initializer_list<const char*> texts) {
    QStringList list;
    for (const char* text : texts) {
        list.append(QString::fromUtf8(text));
    }
    return list;
}

TEST(SystemWindowFocusOrder, RightAfterStartTheStackingOrderWithTheFocusedWindowOnTop) {
    Fixture f;
    f.show({21, 12, 31, 11});
    f.focus(31);
    f.workspace.setFrontmost(3);
    f.order.start();
    EXPECT_EQ(f.sortedWindows({11, 12, 21, 31}), names({"31", "21", "12", "11"}));
}

TEST(SystemWindowFocusOrder, FocusReportsOrderTheWindowsAndUnknownItemsFollowInInputOrder) {
    Fixture f;
    f.show({11, 21, 31});
    f.order.start();
    f.focus(31);
    f.focus(11);
    f.focus(21);
    f.focus(11);
    const QList<WindowSwitcherItem> items = {
        {7, std::nullopt}, Fixture::item(98), Fixture::item(21), Fixture::item(31), Fixture::item(11)};
    EXPECT_EQ(f.sorted(items), names({"11", "21", "31", "app 7", "98"}));
    // Everything the items do not hold is forgotten.
    EXPECT_EQ(f.sortedWindows({21}), names({"21"}));
    EXPECT_EQ(f.recency(11), std::nullopt);
}

TEST(SystemWindowFocusOrder, AFocusReportedBeforeItsOwnerIsKnownKeepsItsPlaceInTime) {
    Fixture f;
    f.show({11, 21});
    f.order.start();
    f.focus(21);
    // 31 appears and is focused before the refresh that learns its owner has run, then 11 is: 11
    // is the newer focus.
    f.workspace.addApplication(app(3));
    f.windows.setWindows({{11, 1, QStringLiteral("Window 11"), QRect(0, 0, 100, 100), false},
                          {21, 2, QStringLiteral("Window 21"), QRect(0, 0, 100, 100), false},
                          {31, 3, QStringLiteral("Window 31"), QRect(0, 0, 100, 100), false}});
    f.focus(31);
    f.focus(11);
    turn();
    EXPECT_EQ(f.sortedWindows({11, 21, 31}), names({"11", "31", "21"}));
}

TEST(SystemWindowFocusOrder, RightAfterAnActivationOnlyItsFirstFocusReportCounts) {
    Fixture f;
    f.show({11, 12, 21});
    f.focus(21);
    f.order.start();

    f.activate(1);
    f.focus(11);
    const auto first = f.recency(11);
    f.focus(12);
    EXPECT_LT(f.recency(12), first) << "a second report within 0.5 s is ignored";
    f.clock.advance(501ms);
    f.focus(11);
    f.focus(12);
    EXPECT_EQ(f.sortedWindows({11, 12, 21}), names({"12", "11", "21"}));

    // Without any report, the application's window is recorded 0.12 s after it came forward.
    f.activate(2);
    const auto before = f.recency(21);
    f.clock.advance(119ms);
    EXPECT_EQ(f.recency(21), before);
    f.clock.advance(1ms);
    EXPECT_GT(f.recency(21), f.recency(12));
}

TEST(SystemWindowFocusOrder, TheSwitchersChoiceHoldsOffOtherWindowsOfItsApplication) {
    Fixture f;
    f.show({11, 12, 21});
    f.order.start();
    f.order.setSelectionIntent(Fixture::item(12));
    f.focus(11);
    EXPECT_EQ(f.sortedWindows({11, 12}).first(), QStringLiteral("11")) << "seeded front-most";
    const auto held = f.recency(11);
    f.focus(21); // another application's window ends the intent
    f.focus(11);
    EXPECT_GT(f.recency(11), held);

    f.order.setSelectionIntent(Fixture::item(12));
    f.focus(12);
    f.order.recordActivation(Fixture::item(12));
    EXPECT_EQ(f.sortedWindows({11, 12, 21}), names({"12", "11", "21"}));
}

TEST(SystemWindowFocusOrder, ADestroyedWindowIsForgottenWhileItsApplicationsRecencyStays) {
    Fixture f;
    f.show({11, 12, 21});
    f.order.start();
    f.focus(12);
    const auto application = f.order.applicationRecency(1);
    f.show({11, 21});
    EXPECT_EQ(f.recency(12), std::nullopt);
    EXPECT_EQ(f.order.applicationRecency(1), application);
    EXPECT_TRUE(f.recency(11).has_value());

    f.workspace.removeApplication(1);
    f.windows.setWindows({{21, 2, {}, {}, false}});
    turn();
    EXPECT_EQ(f.recency(11), std::nullopt);
    EXPECT_EQ(f.order.applicationRecency(1), std::nullopt);

    const auto beforeStop = f.recency(21);
    f.order.stop();
    f.focus(21);
    EXPECT_EQ(f.recency(21), beforeStop) << "a stopped order learns nothing";
}

} // namespace
} // namespace mivo
