#include "shared/system_permissions.h"
#include "simulated_platform_fixture.h"
#include "support/task_helpers.h"

#include <QThread>
#include <gtest/gtest.h>

using namespace mivo;
using namespace std::chrono_literals;
using Req = RuleSystemPermissionRequirement;
using Status = RuleSystemPermissionStatus;

namespace {

class PermissionCache : public ::testing::Test {
protected:
    void SetUp() override {
        sim.probe.setStatus(ProbedPermission::Bluetooth, ProbedStatus::Unsupported);
        sim.probe.setStatus(ProbedPermission::LaunchAtLogin, ProbedStatus::Denied);
        sim.scripts.setShortcutNames({QStringLiteral("Mivo.TranslateText")});
    }

    RuleSystemPermissionCache& cache() { return permissions.cache(); }
    /// The first reader starts the full refresh that fills the cache.
    void fillCache() {
        cache().current(allRuleSystemPermissionRequirements());
        test::runQueuedCalls();
    }

    test::SimulatedPlatform sim;
    SystemPermissions permissions{sim.platform};
    test::NotificationCounter changes{sim.hub, QStringLiteral("systemPermissionStatusDidChange")};
};

} // namespace

TEST_F(PermissionCache, StartsCheckingAndFillsWithOneFullRefresh) {
    EXPECT_EQ(cache().signature(),
              "accessibility=checking|bluetooth=checking|launchAtLogin=checking|notifications=checking|"
              "screenRecording=checking|automationSystemEvents=checking|automationGoogleChrome=checking|"
              "automationSafari=checking|translationShortcut=checking|platform=0");
    // A second reader while the refresh is pending starts none.
    const auto twice = cache().current({Req::accessibility, Req::accessibility});
    ASSERT_EQ(twice.size(), 2);
    EXPECT_EQ(twice[0], (RuleSystemPermissionState{Req::accessibility, Status::checking}));
    EXPECT_EQ(twice[1], (RuleSystemPermissionState{Req::accessibility, Status::checking}));
    EXPECT_EQ(changes.count(), 0) << "a reader never sees the change from inside its own call";

    test::runQueuedCalls();
    EXPECT_EQ(sim.scripts.listingCount(), 1) << "exactly one full refresh";
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(cache().signature(),
              "accessibility=allowed|bluetooth=unsupported|launchAtLogin=denied|notifications=allowed|"
              "screenRecording=allowed|automationSystemEvents=allowed|automationGoogleChrome=allowed|"
              "automationSafari=allowed|translationShortcut=allowed|platform=0");

    // Complete: reading every requirement starts nothing more.
    cache().current(allRuleSystemPermissionRequirements());
    test::runQueuedCalls();
    EXPECT_EQ(sim.scripts.listingCount(), 1);
    EXPECT_EQ(changes.count(), 1);
}

// Rules judged before a desktop shell with Mission Control started are judged again: the
// signature they were judged under is gone, and the change is announced like any other.
TEST_F(PermissionCache, WhatThePlatformOffersIsPartOfTheSignature) {
    cache().signature();
    test::runQueuedCalls();
    const QString before = cache().signature();
    const int announced = changes.count();
    cache().platformOffersChanged();
    EXPECT_EQ(cache().signature(),
              QString(before).replace(QStringLiteral("|platform=0"), QStringLiteral("|platform=1")));
    test::runQueuedCalls();
    EXPECT_EQ(changes.count(), announced + 1);
}

TEST_F(PermissionCache, EmptyRequestsDoNothing) {
    EXPECT_TRUE(cache().current({}).isEmpty());
    EXPECT_EQ(cache().signature({}), "");
    test::runTask(cache().refreshStatuses({}));
    test::runQueuedCalls();
    EXPECT_EQ(sim.scripts.listingCount(), 0);
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(PermissionCache, CheckingPassesValidationButBlocksActions) {
    const QList<Req> asked{Req::screenRecording};
    EXPECT_TRUE(cache().unsatisfied(asked).isEmpty());
    EXPECT_EQ(cache().unsatisfiedRequirements(asked),
              (QList<RuleSystemPermissionState>{{Req::screenRecording, Status::checking}}));
    fillCache();
    sim.probe.setStatus(ProbedPermission::ScreenRecording, ProbedStatus::Denied);
    test::runTask(cache().refreshStatuses(asked));
    EXPECT_EQ(cache().unsatisfied({Req::accessibility, Req::screenRecording, Req::bluetooth}),
              (QList<RuleSystemPermissionState>{{Req::screenRecording, Status::denied},
                                                {Req::bluetooth, Status::unsupported}}));
}

TEST_F(PermissionCache, PartialRefreshAnnouncesOnlyRealChanges) {
    fillCache();
    ASSERT_EQ(changes.count(), 1);
    test::runTask(cache().refreshStatuses(allRuleSystemPermissionRequirements()));
    EXPECT_EQ(changes.count(), 1) << "same states, nothing announced";
    sim.probe.setStatus(ProbedPermission::Accessibility, ProbedStatus::Unsupported);
    test::runTask(cache().refreshStatuses({Req::accessibility}));
    test::runTask(cache().refreshStatuses({Req::accessibility}));
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(cache().signature({Req::accessibility}), "accessibility=unsupported");
}

TEST_F(PermissionCache, RefreshesEveryIntervalWhileScheduled) {
    cache().schedulePermissionStatusRefresh();
    test::runQueuedCalls();
    ASSERT_EQ(changes.count(), 1) << "scheduling starts a full refresh";

    sim.probe.setStatus(ProbedPermission::Accessibility, ProbedStatus::Denied);
    sim.clock.advance(599ms);
    EXPECT_EQ(changes.count(), 1);
    sim.clock.advance(1ms);
    EXPECT_EQ(changes.count(), 2) << "the first periodic refresh comes 0.6 s after the start";
    EXPECT_EQ(cache().signature({Req::accessibility}), "accessibility=denied");

    sim.clock.advance(1800ms);
    EXPECT_EQ(changes.count(), 2) << "unchanged states are not announced";
    sim.probe.setStatus(ProbedPermission::Accessibility, ProbedStatus::Allowed);
    sim.clock.advance(600ms);
    EXPECT_EQ(changes.count(), 3);

    // A second start does nothing at all: no second loop and no full refresh.
    cache().schedulePermissionStatusRefresh();
    test::runQueuedCalls();
    const int listingsBefore = sim.scripts.listingCount();
    sim.clock.advance(2000ms);
    EXPECT_EQ(sim.scripts.listingCount(), listingsBefore + 1)
        << "one loop, the Shortcut check throttled to 2 s";

    cache().stopPermissionStatusRefresh();
    sim.probe.setStatus(ProbedPermission::Accessibility, ProbedStatus::Denied);
    sim.clock.advance(6s);
    EXPECT_EQ(changes.count(), 3) << "stopped";
    EXPECT_EQ(sim.clock.pendingTimerCount(), 0u);

    cache().schedulePermissionStatusRefresh();
    test::runQueuedCalls();
    EXPECT_EQ(changes.count(), 4) << "a new start after a stop runs again";
    cache().stopPermissionStatusRefresh();
}

TEST_F(PermissionCache, AProbeThatAnnouncesEveryChangeIsFollowedWithoutPolling) {
    sim.probe.setAnnouncesEveryChange(true);
    cache().schedulePermissionStatusRefresh();
    test::runQueuedCalls();
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(sim.clock.pendingTimerCount(), 0u);

    sim.probe.setStatus(ProbedPermission::Accessibility, ProbedStatus::Denied);
    test::runQueuedCalls();
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(cache().signature({Req::accessibility}), "accessibility=denied");

    cache().stopPermissionStatusRefresh();
    sim.probe.setStatus(ProbedPermission::Accessibility, ProbedStatus::Allowed);
    test::runQueuedCalls();
    EXPECT_EQ(changes.count(), 2) << "stopped";
}

TEST_F(PermissionCache, NotificationChangeAnnouncesOnce) {
    fillCache();
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(permissions.access().cachedNotificationStatus(), Status::allowed);
    sim.probe.setStatus(ProbedPermission::Notifications, ProbedStatus::Unsupported);
    // The changed reading starts a full refresh of its own, besides this partial one.
    test::runTask(cache().refreshStatuses({Req::notifications}));
    test::runQueuedCalls();
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(cache().signature({Req::notifications}), "notifications=unsupported");
}

TEST_F(PermissionCache, ReadersOnOtherThreadsGetTheAnnouncementOnTheMainThread) {
    QList<RuleSystemPermissionState> read;
    std::unique_ptr<QThread> reader(QThread::create([&] { read = cache().current({Req::bluetooth}); }));
    reader->start();
    reader->wait();
    EXPECT_EQ(read, (QList<RuleSystemPermissionState>{{Req::bluetooth, Status::checking}}));
    test::runQueuedCalls();
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(cache().signature({Req::bluetooth}), "bluetooth=unsupported");
}

TEST_F(PermissionCache, TranslationShortcutFollowsTheShortcutsHost) {
    sim.scripts.setSupported(false);
    cache().current({Req::translationShortcut});
    test::runQueuedCalls();
    EXPECT_EQ(cache().signature({Req::translationShortcut}), "translationShortcut=unsupported");
    EXPECT_EQ(sim.scripts.listingCount(), 0) << "nothing is listed where Shortcuts do not exist";
}
