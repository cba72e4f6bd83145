#include "engine/common_variables/focused_window_monitor.h"
#include "engine/common_variables/workspace_application_monitor.h"
#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_permission_probe.h"
#include "platform/sim/simulated_window_system.h"
#include "platform/sim/simulated_workspace.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using Type = FocusedWindowMonitor::EventType;

void turn() { QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall); }

/// Windows are numbered after their process: 11 and 12 belong to process 1, 21 to process 2.
struct Desktop {
    SimulatedClock clock{QDateTime(QDate(2024, 1, 1), QTime(9, 0), Qt::UTC)};
    SimulatedWorkspace workspace{clock};
    SimulatedWindowSystem windows;
    SimulatedPermissionProbe permissions;
    WorkspaceApplicationMonitor applications{workspace};
    FocusedWindowHistoryStore history;
    FocusedWindowMonitor monitor{&windows, &workspace, applications, history, &permissions};
    QList<DesktopWindow> list;
    QStringList seen;

    Desktop() {
        for (const qint64 pid : {1, 2}) {
            workspace.addApplication(
                {pid, QStringLiteral("org.example.App%1").arg(pid), {}, QStringLiteral("App %1").arg(pid)});
        }
        list = {window(11, u"Eleven"_qs), window(12, u"Twelve"_qs), window(21, u"Twenty-one"_qs)};
        windows.setWindows(list);
        focus(11);
    }
    static DesktopWindow window(quint64 id, const QString& title) {
        return {id, qint64(id / 10), title, QRect(int(id), 0, 100, 50)};
    }
    DesktopWindow& find(quint64 id) {
        return *std::find_if(list.begin(), list.end(), [id](const DesktopWindow& w) { return w.id == id; });
    }
    /// The window comes to the front and becomes active, its application frontmost (announced a
    /// turn later).
    void focus(quint64 id) {
        const DesktopWindow raised = find(id);
        list.removeIf([id](const DesktopWindow& w) { return w.id == id; });
        list.prepend(raised);
        windows.setState(list, id);
        workspace.setFrontmost(qint64(id / 10));
        turn();
    }
    void retitle(quint64 id, const QString& title) {
        find(id).title = title;
        windows.setWindows(list);
    }
    void move(quint64 id, QRect frame) {
        find(id).frame = frame;
        windows.setWindows(list);
    }

    /// Records every event as "<kind> <current> <detail>".
    QUuid record(std::set<Type> types) {
        return monitor.subscribe(std::move(types), [this](const FocusedWindowMonitor::Event& event) {
            const QString current = event.current->windowIdentifier;
            switch (event.type) {
            case Type::focusChanged:
                seen.append(u"focus "_qs + current + u" from "_qs + event.previous->windowIdentifier);
                break;
            case Type::titleChanged:
                seen.append(u"title "_qs + current + u" was "_qs + event.previousTitle);
                break;
            case Type::frameChanged:
                seen.append(u"frame "_qs + current + u" was x "_qs + QString::number(event.previousFrame.x));
                break;
            }
        });
    }
    QStringList take() { return std::exchange(seen, {}); }
};

TEST(FocusedWindowMonitor, ReportsSwitchesWithBothWindowsAndKeepsTheEarlierOne) {
    Desktop d;
    d.record({Type::focusChanged});
    EXPECT_TRUE(d.take().isEmpty()) << "the first window is no change";
    EXPECT_EQ(d.monitor.current()->windowIdentifier, u"11"_qs);

    d.focus(12);
    EXPECT_EQ(d.take(), QStringList{u"focus 12 from 11"_qs}) << "within one application";
    d.focus(21);
    EXPECT_EQ(d.take(), QStringList{u"focus 21 from 12"_qs}) << "to another application";
    EXPECT_EQ(d.history.previousSnapshot()->windowIdentifier, u"12"_qs);
    EXPECT_EQ(d.history.previousSnapshot()->windowTitle, u"Twelve"_qs);
}

TEST(FocusedWindowMonitor, TitlesAndFramesAreFollowedWhileWantedAndReported) {
    Desktop d;
    const QUuid focus = d.record({Type::focusChanged});
    EXPECT_FALSE(d.monitor.followsTitles()) << "nothing per window for focus subscribers";
    const QUuid titles = d.record({Type::titleChanged});
    const QUuid more = d.record({Type::titleChanged, Type::frameChanged});
    EXPECT_TRUE(d.monitor.followsTitles());
    EXPECT_TRUE(d.monitor.followsFrames()) << "joined while a window is followed";

    d.retitle(11, u"Eleven edited"_qs);
    EXPECT_EQ(d.take(), (QStringList{u"title 11 was Eleven"_qs, u"title 11 was Eleven"_qs}));
    d.retitle(12, u"Not focused"_qs);
    EXPECT_TRUE(d.take().isEmpty()) << "another window's title";
    d.move(11, QRect(12, 0, 100, 50));
    EXPECT_EQ(d.take(), QStringList{u"frame 11 was x 11"_qs}) << "a move by one point";
    d.move(11, QRect(12, 0, 100, 50));
    EXPECT_TRUE(d.take().isEmpty());

    d.monitor.unsubscribe(more);
    EXPECT_TRUE(d.monitor.followsTitles()) << "one title subscriber is left";
    EXPECT_FALSE(d.monitor.followsFrames());
    d.monitor.unsubscribe(titles);
    EXPECT_FALSE(d.monitor.followsTitles());
    d.monitor.unsubscribe(QUuid::createUuid());
    EXPECT_TRUE(d.monitor.isMonitoring()) << "an unknown token changes nothing";

    d.focus(12);
    EXPECT_EQ(d.take(), QStringList{u"focus 12 from 11"_qs});
    d.monitor.unsubscribe(focus);
    EXPECT_FALSE(d.monitor.isMonitoring());
    EXPECT_FALSE(d.history.previousSnapshot()) << "stopping empties the history";
    d.focus(11);
    d.record({Type::focusChanged});
    EXPECT_TRUE(d.take().isEmpty()) << "a new start begins with nothing current";
    EXPECT_FALSE(d.history.previousSnapshot());
}

TEST(FocusedWindowMonitor, ASwitchSeenFirstByATitleNotificationIsReportedOnce) {
    Desktop d;
    d.record({Type::focusChanged, Type::titleChanged});
    // The desktop announces its windows before its active window, as the X11 desktop does: the
    // title refresh is the first to see the focus on 12.
    d.find(12).title = u"Twelve edited"_qs;
    d.windows.setState(d.list, 12);
    EXPECT_EQ(d.take(), QStringList{u"focus 12 from 11"_qs});
    EXPECT_EQ(d.history.previousSnapshot()->windowIdentifier, u"11"_qs);
    EXPECT_EQ(d.monitor.current()->windowTitle, u"Twelve edited"_qs);
}

TEST(FocusedWindowMonitor, AnApplicationWithoutWindowsClearsTheCurrentWindow) {
    Desktop d;
    d.record({Type::focusChanged});
    d.workspace.addApplication({3, u"org.example.Empty"_qs, {}, u"Empty"_qs});
    d.workspace.setFrontmost(3);
    turn();
    EXPECT_FALSE(d.monitor.current());
    d.focus(21);
    EXPECT_TRUE(d.take().isEmpty());
}

TEST(FocusedWindowMonitor, UntrustedItReportsNothingAndAsksForTheStatesAgain) {
    Desktop d;
    int asked = 0;
    d.monitor.setUntrustedHandler([&] { ++asked; });
    d.permissions.setStatus(ProbedPermission::Accessibility, ProbedStatus::Denied);
    d.record({Type::focusChanged, Type::titleChanged});
    d.focus(12);
    d.focus(21);
    EXPECT_TRUE(d.take().isEmpty());
    EXPECT_FALSE(d.monitor.current());

    d.permissions.setStatus(ProbedPermission::Accessibility, ProbedStatus::Allowed);
    d.focus(11);
    EXPECT_TRUE(d.take().isEmpty()) << "the activation starts following again, from nothing";
    d.permissions.setStatus(ProbedPermission::Accessibility, ProbedStatus::Denied);
    d.focus(12);
    EXPECT_EQ(asked, 1) << "found untrusted during a refresh";
    EXPECT_TRUE(d.take().isEmpty());
}

} // namespace
} // namespace mivo
