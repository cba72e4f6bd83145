#include "engine/common_variables/workspace_application_monitor.h"
#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_workspace.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using Event = WorkspaceApplicationEvent;

RunningApplication app(qint64 process, const char* name) {
    return {process, QStringLiteral("org.example.") + QString::fromUtf8(name), {}, QString::fromUtf8(name)};
}

void turn() { QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall); }

struct Fixture {
    SimulatedClock clock{QDateTime(QDate(2023, 1, 1), QTime(12, 0), Qt::UTC)};
    SimulatedWorkspace workspace{clock};
    WorkspaceApplicationMonitor monitor{workspace};

    /// Subscribes a handler that appends "<tag>:<pid>" to `seen`.
    QUuid record(Event event, const char* tag) {
        return monitor.subscribe(event, [this, tag](const RunningApplication& application) {
            seen.append(QString::fromUtf8(tag) + u':' + QString::number(application.processIdentifier));
        });
    }
    QStringList seen;
};

TEST(WorkspaceApplicationMonitor, EachEventReachesOnlyTheHandlersOfItsKindOneTurnLater) {
    Fixture f;
    f.workspace.addApplication(app(1, "Old"));
    f.workspace.setFrontmost(1);
    f.record(Event::didLaunch, "launch");
    f.record(Event::didTerminate, "end");
    f.record(Event::didActivate, "activate");
    f.record(Event::didDeactivate, "deactivate");

    f.workspace.addApplication(app(2, "New"));
    f.workspace.setFrontmost(2);
    EXPECT_TRUE(f.seen.isEmpty()) << "handlers run in a later turn";
    turn();
    EXPECT_EQ(f.seen, (QStringList{"launch:2", "activate:2", "deactivate:1"}));

    f.seen.clear();
    f.workspace.removeApplication(2); // also leaves nothing frontmost
    turn();
    EXPECT_EQ(f.seen, (QStringList{"end:2", "deactivate:2"}));

    f.seen.clear();
    f.workspace.addApplication(app(1, "Renamed")); // same process, windows changed
    turn();
    EXPECT_TRUE(f.seen.isEmpty()) << f.seen.join(u',').toStdString();
}

TEST(WorkspaceApplicationMonitor, AnApplicationForwardBeforeItIsListedActivatesOnceListed) {
    Fixture f;
    f.record(Event::didActivate, "activate");
    f.workspace.setFrontmost(5);
    turn();
    EXPECT_TRUE(f.seen.isEmpty());
    f.workspace.addApplication(app(5, "Late"));
    f.workspace.addApplication(app(6, "Other"));
    turn();
    EXPECT_EQ(f.seen, QStringList{"activate:5"});
}

TEST(WorkspaceApplicationMonitor, OneWatchPerKindHeldWhileAnySubscriberWantsIt) {
    Fixture f;
    const QUuid first = f.record(Event::didLaunch, "a");
    const QUuid second = f.record(Event::didLaunch, "b");
    EXPECT_TRUE(f.monitor.isObserving(Event::didLaunch));
    EXPECT_FALSE(f.monitor.isObserving(Event::didTerminate));

    f.monitor.removeSubscription(first);
    EXPECT_TRUE(f.monitor.isObserving(Event::didLaunch));
    f.workspace.addApplication(app(1, "One"));
    turn();
    EXPECT_EQ(f.seen, QStringList{"b:1"});

    f.monitor.removeSubscription(second);
    f.monitor.removeSubscription(second); // twice: harmless
    f.monitor.removeSubscription(QUuid::createUuid());
    EXPECT_FALSE(f.monitor.isObserving(Event::didLaunch));

    f.workspace.addApplication(app(2, "Unwatched"));
    f.record(Event::didLaunch, "c");
    turn();
    EXPECT_TRUE(f.seen.size() == 1) << "a launch before the kind was watched is never delivered";
    f.workspace.addApplication(app(3, "Three"));
    turn();
    EXPECT_EQ(f.seen, (QStringList{"b:1", "c:3"}));
}

TEST(WorkspaceApplicationMonitor, SubscribersAreThoseOfTheMomentOfDelivery) {
    Fixture f;
    const QUuid leaving = f.record(Event::didLaunch, "leaving");
    f.workspace.addApplication(app(1, "One"));
    f.record(Event::didLaunch, "late");
    f.monitor.removeSubscription(leaving);
    turn();
    EXPECT_EQ(f.seen, QStringList{"late:1"});
}

TEST(WorkspaceApplicationMonitor, AHandlerMayLeaveOrSubscribeWhileItRuns) {
    Fixture f;
    QUuid self;
    self = f.monitor.subscribe(Event::didLaunch, [&](const RunningApplication&) {
        f.seen.append(QStringLiteral("once"));
        f.monitor.removeSubscription(self);
        f.record(Event::didLaunch, "added");
    });
    f.workspace.addApplication(app(1, "One"));
    turn();
    f.workspace.addApplication(app(2, "Two"));
    turn();
    EXPECT_EQ(f.seen.first(), QStringLiteral("once"));
    EXPECT_EQ(f.seen.count(QStringLiteral("once")), 1);
    EXPECT_TRUE(f.seen.contains(QStringLiteral("added:2")));
}

TEST(WorkspaceApplicationMonitor, NothingIsDeliveredOnceTheMonitorIsGone) {
    SimulatedClock clock{QDateTime(QDate(2023, 1, 1), QTime(12, 0), Qt::UTC)};
    SimulatedWorkspace workspace{clock};
    int calls = 0;
    {
        WorkspaceApplicationMonitor monitor{workspace};
        monitor.subscribe(Event::didLaunch, [&](const RunningApplication&) { ++calls; });
        workspace.addApplication(app(1, "One"));
    }
    turn();
    workspace.addApplication(app(2, "Two"));
    turn();
    EXPECT_EQ(calls, 0);
}

} // namespace
} // namespace mivo
