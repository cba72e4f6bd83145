#include "engine/common_variables/workspace_application_monitor.h"
#include "model/catalog/rule_component_catalog.h"
#include "model/catalog/trigger_keys.h"
#include "platform/sim/simulated_application_windows.h"
#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_permission_probe.h"
#include "platform/sim/simulated_session_events.h"
#include "platform/sim/simulated_workspace.h"
#include "triggers/trigger_test_support.h"
#include "triggers/window_elements.h"
#include "triggers/window_lifecycle_monitor.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace mivo::test {
namespace {

using Kind = WindowLifecycleEventKind;
using Notification = ApplicationWindowNotification;

void turn() { QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall); }

WindowElement window(quint64 number) { return standardWindow(number, {}); }

RunningApplication app(qint64 pid, const QString& name,
                       ApplicationActivationPolicy policy = ApplicationActivationPolicy::regular) {
    return {pid, u"org.example."_qs + name, std::nullopt, name, policy};
}

struct WindowLifecycle : ::testing::Test {
    SimulatedClock clock;
    SimulatedWorkspace workspace{clock};
    WorkspaceApplicationMonitor applications{workspace};
    SimulatedSessionEvents session;
    SimulatedPermissionProbe probe;
    SimulatedApplicationWindows windows{clock};
    std::unique_ptr<WindowLifecycleMonitor> owned = std::make_unique<WindowLifecycleMonitor>(
        WindowLifecycleMonitor::Services{&windows, &workspace, &applications, &session, &clock, &probe});
    WindowLifecycleMonitor& monitor = *owned;
    RuleComponentCatalog catalog =
        RuleComponentCatalog::builtIn(clock, RuleCatalogContext{}, RulePlatformFeatures::all());
    std::vector<WindowLifecycleMonitor::Event> events;

    WindowLifecycle() { probe.setStatus(ProbedPermission::Accessibility, ProbedStatus::Allowed); }
    void TearDown() override {
        // Reads still running finish (and are dropped) before the clock goes.
        owned.reset();
        clock.advance(1h);
    }

    /// A key without an application target: every regular application.
    static RuleTriggerSubscriptionKey everyApplication() { return keyOf(TriggerKeys::windowCreated); }
    RuleTriggerSubscriptionKey naming(const QString& name) const {
        RuleComponentInstance instance{
            QUuid::createUuid(), RuleComponentKey(TriggerKeys::windowCreated),
            RuleComponentConfiguration{
                {{QStringLiteral("application"), RuleComponentValue::application({name, {}, {}})}}}};
        return RuleTriggerSubscriptionKey::make(instance, catalog);
    }
    QUuid subscribe(WindowLifecycleMonitor::EventKinds kinds,
                    RuleTriggerSubscriptionKeySet keys = {everyApplication()}) {
        const QUuid token = QUuid::createUuid();
        monitor.subscribe(token, std::move(kinds), std::move(keys),
                          [this](const WindowLifecycleMonitor::Event& event) { events.push_back(event); });
        return token;
    }
    void run(const RunningApplication& application, QList<WindowElement> list) {
        windows.setWindows(application.processIdentifier, std::move(list));
        workspace.addApplication(application);
    }
    /// Delivers the workspace's news and completes the reads due now.
    void settle() {
        turn();
        clock.runDue();
    }
    QStringList seen() {
        QStringList all;
        for (const auto& event : std::exchange(events, {})) {
            all.append(windowLifecycleEventKindName(event.kind) + u' ' + event.snapshot.windowIdentifier +
                       (event.windowCount ? u" of "_qs + QString::number(*event.windowCount) : QString()));
        }
        return all;
    }
    static QList<double> seconds(const QList<Clock::Duration>& times, Clock::Duration origin) {
        QList<double> all;
        for (const Clock::Duration time : times) {
            all.append(std::chrono::duration<double>(time - origin).count());
        }
        return all;
    }
};

TEST_F(WindowLifecycle, WindowsAlreadyThereAreABaselineAndNewOnesAreCreated) {
    run(app(10, u"Editor"_qs), {window(1), window(2)});
    run(app(11, u"Viewer"_qs), {window(5)});
    const QUuid token = subscribe({Kind::created}, {naming(u"editor"_qs)});
    settle();
    EXPECT_EQ(monitor.observedProcesses(), (QList<qint64>{10}));
    EXPECT_TRUE(seen().isEmpty()) << "windows present at the first subscription";

    // An application first observed at a reconcile starts silent too.
    monitor.updateSubscription(token, {Kind::created}, {naming(u"editor"_qs), naming(u"VIEWER"_qs)});
    settle();
    EXPECT_EQ(monitor.observedProcesses(), (QList<qint64>{10, 11}));
    EXPECT_TRUE(seen().isEmpty());

    windows.addWindow(11, window(6));
    windows.addWindow(10, window(3));
    settle();
    EXPECT_EQ(seen(), (QStringList{u"created 6 of 2"_qs, u"created 3 of 3"_qs}));

    // A launched application's first read reports what it finds.
    run(app(12, u"Editor"_qs), {window(7), window(8)});
    settle();
    settle();
    EXPECT_EQ(seen(), (QStringList{u"created 7 of 2"_qs, u"created 8 of 2"_qs}));
}

TEST_F(WindowLifecycle, OnlyStandardWindowsOfRegularApplicationsCount) {
    WindowElement dialog = window(2);
    dialog.standard = false;
    run(app(10, u"Editor"_qs), {window(1)});
    run(app(20, u"Panel"_qs, ApplicationActivationPolicy::accessory), {window(9)});
    subscribe({Kind::created}, {everyApplication(), naming(u"Panel"_qs)});
    settle();
    EXPECT_EQ(monitor.observedProcesses(), (QList<qint64>{10}))
        << "an accessory application, whatever the keys";
    windows.addWindow(10, dialog);
    settle();
    EXPECT_TRUE(seen().isEmpty());
    windows.addWindow(10, window(3));
    settle();
    EXPECT_EQ(seen(), (QStringList{u"created 3 of 2"_qs}));
}

TEST_F(WindowLifecycle, ALaunchThatCannotBeObservedIsTriedFourTimes) {
    subscribe({Kind::created});
    windows.setObservable(30, false);
    const Clock::Duration launched = clock.continuousNow();
    run(app(30, u"Slow"_qs), {window(1)});
    settle();
    clock.advance(60s);
    EXPECT_EQ(seconds(windows.observeAttempts(30), launched), (QList<double>{0, 1, 3, 7}));
    EXPECT_TRUE(monitor.observedProcesses().isEmpty());

    // One that becomes ready in time is observed, and its windows are new.
    windows.setObservable(31, false);
    run(app(31, u"Late"_qs), {window(4)});
    settle();
    clock.advance(1s);
    windows.setObservable(31, true);
    clock.advance(2s);
    EXPECT_EQ(monitor.observedProcesses(), (QList<qint64>{31}));
    EXPECT_EQ(seen(), (QStringList{u"created 4 of 1"_qs}));
}

TEST_F(WindowLifecycle, FailedReadsBackOffUpToThirtySeconds) {
    run(app(10, u"Editor"_qs), {window(1)});
    windows.failNextReads(10, 8);
    const Clock::Duration start = clock.continuousNow();
    subscribe({Kind::created, Kind::closed});
    settle();
    clock.advance(200s);
    const QList<double> reads = seconds(windows.readStarts(10), start);
    ASSERT_GE(reads.size(), 9);
    EXPECT_EQ(reads.mid(0, 9), (QList<double>{0, 1, 3, 7, 15, 31, 61, 91, 121}))
        << "waits of 1, 2, 4, 8, 16, 30 and 30 s; the polls meanwhile only wait with them";
    EXPECT_DOUBLE_EQ(reads[9], 121.5) << "the polls that waited rode on the last retry";
}

struct PollCase {
    int applications;
    /// The processes read in each of the first half seconds, as indices into the sorted list.
    QList<QList<int>> cycles;
};

TEST_F(WindowLifecycle, PollingReadsTheApplicationsInTurns) {
    const std::vector<PollCase> cases{
        {3, {{}, {}, {0, 1, 2}, {}, {}, {0, 1, 2}}},
        {4, {{0}, {1}, {2}, {3}, {0}}},
        {5, {{0, 1}, {2, 3}, {0, 4}, {1, 2}}},
        {9, {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {0, 1, 2}}},
    };
    for (const PollCase& poll : cases) {
        SCOPED_TRACE(poll.applications);
        SimulatedWorkspace list{clock};
        WorkspaceApplicationMonitor launches{list};
        WindowLifecycleMonitor watched{{&windows, &list, &launches, &session, &clock, &probe}};
        QList<qint64> pids;
        for (int index = 0; index < poll.applications; ++index) {
            pids.append(100 * poll.applications + index);
        }
        // Listed in descending order: the poll goes by process identifier all the same.
        for (auto pid = pids.crbegin(); pid != pids.crend(); ++pid) {
            windows.setWindows(*pid, {window(quint64(*pid))});
            list.addApplication(app(*pid, u"App"_qs + QString::number(*pid)));
        }
        watched.subscribe(QUuid::createUuid(), {Kind::closed}, {everyApplication()}, [](const auto&) {});
        clock.runDue();
        const auto count = [&] {
            QList<qsizetype> reads;
            for (const qint64 pid : pids) {
                reads.append(windows.readStarts(pid).size());
            }
            return reads;
        };
        for (const QList<int>& cycle : poll.cycles) {
            const QList<qsizetype> before = count();
            clock.advance(500ms);
            const QList<qsizetype> after = count();
            QList<int> read;
            for (int index = 0; index < poll.applications; ++index) {
                if (after[index] > before[index]) {
                    read.append(index);
                }
            }
            EXPECT_EQ(read, cycle);
        }
    }
}

TEST_F(WindowLifecycle, NothingChangedWhileLockedIsReported) {
    run(app(10, u"Editor"_qs), {window(1), window(2)});
    subscribe({Kind::created, Kind::closed, Kind::minimized});
    settle();
    session.setLocked(true);
    windows.addWindow(10, window(3));
    windows.removeWindow(10, window(1).elementHash);
    windows.minimizeWindow(10, window(2).elementHash);
    clock.advance(10s);
    session.setLocked(false);
    settle();
    clock.advance(10s);
    EXPECT_TRUE(seen().isEmpty());

    windows.removeWindow(10, window(3).elementHash);
    settle();
    EXPECT_EQ(seen(), (QStringList{u"closed 3 of 1"_qs})) << "the unlock's read took the changes in";
}

TEST_F(WindowLifecycle, AClosingDuringAReadAbandonsItAndReadsAgain) {
    windows.setReadDuration(1s);
    run(app(10, u"Editor"_qs), {window(1), window(2)});
    subscribe({Kind::closed});
    settle();
    clock.advance(1s);
    ASSERT_EQ(windows.registrations(10, Notification::elementDestroyed),
              (QSet<quint64>{window(1).elementHash, window(2).elementHash}));
    const Clock::Duration start = clock.continuousNow();
    windows.announce(10, Notification::windowCreated);
    clock.advance(500ms);
    // The running read would find the window gone and, asked for created windows only, drop it
    // without a word.
    windows.removeWindow(10, window(1).elementHash);
    clock.advance(2s);
    EXPECT_EQ(seconds(windows.readStarts(10), start).mid(1, 2), (QList<double>{0, 0.5}));
    EXPECT_EQ(seen(), (QStringList{u"closed 1 of 1"_qs}));
}

TEST_F(WindowLifecycle, TheLastClosedSubscriptionTakesItsRegistrationsAlong) {
    run(app(10, u"Editor"_qs), {window(1), window(2)});
    const QUuid closed = subscribe({Kind::closed});
    const QUuid minimized = subscribe({Kind::minimized});
    const QUuid created = subscribe({Kind::created});
    settle();
    const QSet<quint64> both{window(1).elementHash, window(2).elementHash};
    EXPECT_EQ(windows.registrations(10, Notification::elementDestroyed), both);
    EXPECT_EQ(windows.registrations(10, Notification::windowMiniaturized), both);
    EXPECT_TRUE(monitor.isPolling());

    monitor.unsubscribe(closed);
    EXPECT_TRUE(windows.registrations(10, Notification::elementDestroyed).isEmpty());
    EXPECT_EQ(windows.registrations(10, Notification::windowMiniaturized), both);
    EXPECT_TRUE(monitor.isPolling()) << "minimised windows are still wanted";
    settle();
    windows.minimizeWindow(10, window(2).elementHash);
    settle();
    EXPECT_EQ(seen(), (QStringList{u"minimized 2"_qs}));

    monitor.unsubscribe(minimized);
    EXPECT_FALSE(monitor.isPolling());
    EXPECT_TRUE(windows.registrations(10, Notification::windowMiniaturized).isEmpty());
    EXPECT_TRUE(monitor.isObserving());

    monitor.unsubscribe(created);
    EXPECT_FALSE(monitor.isObserving());
    EXPECT_FALSE(windows.isObserving(10));
    EXPECT_TRUE(monitor.observedProcesses().isEmpty());
}

TEST_F(WindowLifecycle, ClosedWindowsComeFirstAndPollsFindClosings) {
    run(app(10, u"Editor"_qs), {window(1), window(2)});
    subscribe({Kind::created, Kind::closed});
    settle();
    // No announcement: the window list changes behind the monitor's back.
    windows.setWindows(10, {window(2), window(9)});
    clock.advance(1500ms);
    EXPECT_EQ(seen(), (QStringList{u"closed 1 of 2"_qs})) << "a poll never reports created windows";
    windows.setWindows(10, {window(3)});
    windows.announce(10, Notification::windowCreated);
    clock.runDue();
    EXPECT_EQ(seen(), (QStringList{u"created 3 of 1"_qs}));
    windows.setWindows(10, {window(4)});
    windows.announce(10, Notification::windowCreated);
    windows.announce(10, Notification::elementDestroyed);
    clock.runDue();
    EXPECT_EQ(seen(), (QStringList{u"closed 3 of 1"_qs, u"created 4 of 1"_qs}));
}

TEST_F(WindowLifecycle, WithoutAccessNothingIsObservedUntilItIsGranted) {
    probe.setStatus(ProbedPermission::Accessibility, ProbedStatus::Unsupported);
    int refreshes = 0;
    monitor.setUntrustedHandler([&] { ++refreshes; });
    run(app(10, u"Editor"_qs), {window(1)});
    subscribe({Kind::created});
    settle();
    EXPECT_TRUE(monitor.observedProcesses().isEmpty());
    probe.setStatus(ProbedPermission::Accessibility, ProbedStatus::Allowed);
    settle();
    EXPECT_EQ(monitor.observedProcesses(), (QList<qint64>{10}));
    probe.setStatus(ProbedPermission::Accessibility, ProbedStatus::Denied);
    windows.addWindow(10, window(2));
    settle();
    EXPECT_TRUE(monitor.observedProcesses().isEmpty()) << "a read request finds access gone";
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(seen().isEmpty());
}

} // namespace
} // namespace mivo::test
