#include "recording_telemetry_clients.h"
#include "shared/analytics_tracker.h"
#include "shared/device_id_provider.h"
#include "simulated_platform_fixture.h"
#include "support/task_helpers.h"

#include <QSemaphore>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace mivo;
using namespace std::chrono_literals;

namespace {

class Analytics : public ::testing::Test {
protected:
    Analytics() {
        // A machine id of the test's own, so the device identifier is known.
        QFile file(dir.filePath(QStringLiteral("machine-id")));
        file.open(QIODevice::WriteOnly);
        file.write("0123456789abcdef0123456789abcdef\n");
    }

    void configure() { tracker.configure(false, QStringLiteral("1.2"), QStringLiteral("42"), ids); }
    void drain() { tracker.deliveryQueue().waitUntilIdle(); }
    QStringList eventNames() {
        QMutexLocker lock(&record->mutex);
        QStringList names;
        for (const auto& [name, properties] : record->events) {
            names.append(name);
        }
        return names;
    }

    /// Holds the delivery queue until released, so that deliveries pile up.
    void holdQueue() {
        tracker.deliveryQueue().async([this] { gate.acquire(); });
    }
    void releaseQueue() { gate.release(); }

    QTemporaryDir dir;
    test::SimulatedPlatform sim;
    DeviceIDProvider ids{sim.settings, dir.filePath(QStringLiteral("machine-id"))};
    std::shared_ptr<test::RecordedAnalytics> record = std::make_shared<test::RecordedAnalytics>();
    QSemaphore gate;
    AnalyticsTracker tracker{std::make_unique<test::RecordingAnalyticsClient>(record), sim.clock};
};

} // namespace

TEST_F(Analytics, ConfiguresTheClientOnceWithTheDeviceIdentifier) {
    configure();
    configure();
    drain();
    const QString id = ids.deviceID();
    EXPECT_EQ(record->calls,
              (QStringList{"initialize 60", "logging 0", "alias " + id + " $anonymous", "identify " + id,
                           "super app_build,app_version", "people app_build,app_version"}));
}

TEST_F(Analytics, AliasOnlyReplacesAnIdTheClientMadeUp) {
    const QString id = ids.deviceID();
    for (const QString& current : {id, QStringLiteral("someone-else")}) {
        auto other = std::make_shared<test::RecordedAnalytics>();
        other->distinctID = current;
        AnalyticsTracker fresh(std::make_unique<test::RecordingAnalyticsClient>(other), sim.clock);
        fresh.configure(false, {}, {}, ids);
        fresh.deliveryQueue().waitUntilIdle();
        EXPECT_FALSE(other->calls.join(u'\n').contains(QStringLiteral("alias"))) << current.toStdString();
        EXPECT_TRUE(other->calls.contains("identify " + id));
    }
}

TEST_F(Analytics, DeliveriesBeforeTheConfigurationAreDropped) {
    tracker.track(AnalyticsEvent::appLaunched);
    tracker.trackDeferred(AnalyticsEvent::executionStarted, [] {
        ADD_FAILURE() << "properties built while not configured";
        return TelemetryProperties{};
    });
    configure();
    tracker.track(AnalyticsEvent::appMainWindowShown, TelemetryProperties{{"rule_id", QStringLiteral("R1")}});
    drain();
    EXPECT_EQ(eventNames(), QStringList{"App - Main Window Shown"});
    EXPECT_EQ(tracker.pendingDeliveryCount(), 0);
}

TEST_F(Analytics, AtMostFiveHundredDeliveriesWait) {
    configure();
    drain();
    holdQueue();
    for (int i = 0; i < 500; ++i) {
        tracker.track(AnalyticsEvent::canvasPan);
    }
    EXPECT_EQ(tracker.pendingDeliveryCount(), 500);
    tracker.trackEach(AnalyticsEvent::canvasZoom, {{}, {}});
    tracker.trackDeferred(AnalyticsEvent::canvasZoom, [] { return TelemetryProperties{}; });
    EXPECT_EQ(tracker.pendingDeliveryCount(), 500) << "calls beyond the limit are dropped whole";
    releaseQueue();
    drain();
    EXPECT_EQ(tracker.pendingDeliveryCount(), 0);
    EXPECT_EQ(eventNames().size(), 500);
    EXPECT_FALSE(eventNames().contains("Canvas - Zoom"));

    holdQueue();
    for (int i = 0; i < 500; ++i) {
        tracker.track(AnalyticsEvent::canvasPan);
    }
    releaseQueue();
    drain();
    tracker.track(AnalyticsEvent::canvasZoom);
    drain();
    EXPECT_TRUE(eventNames().contains("Canvas - Zoom")) << "accepted again once deliveries ran";
}

TEST_F(Analytics, TrackEachSendsOneEventPerMapInOneDelivery) {
    configure();
    tracker.trackEach(AnalyticsEvent::ruleNodeAdded, {});
    EXPECT_EQ(tracker.pendingDeliveryCount(), 0);
    holdQueue();
    tracker.trackEach(AnalyticsEvent::ruleNodeAdded, {{{"node_kind", QStringLiteral("action")}},
                                                      {{"node_kind", QStringLiteral("condition")}},
                                                      {{"node_kind", QStringLiteral("action")}}});
    EXPECT_EQ(tracker.pendingDeliveryCount(), 1);
    releaseQueue();
    drain();
    EXPECT_EQ(eventNames(), QStringList(3, "Rule - Node Added"));
    QMutexLocker lock(&record->mutex);
    EXPECT_EQ(std::get<QString>(record->events[1].second.value("node_kind")), "condition");
}

TEST_F(Analytics, DelayedDeliveryIsCountedAtOnceAndSentWhenItsTimeComes) {
    configure();
    tracker.track({{QStringLiteral("Canvas - Pan"), std::nullopt}}, 0.5);
    tracker.track({{QStringLiteral("Canvas - Zoom"), std::nullopt}}, std::nan(""));
    EXPECT_EQ(tracker.pendingDeliveryCount(), 2);
    sim.clock.advance(499ms);
    drain();
    EXPECT_EQ(eventNames(), QStringList{"Canvas - Zoom"}) << "a delay that is not a number means none";
    sim.clock.advance(1ms);
    drain();
    EXPECT_EQ(eventNames(), (QStringList{"Canvas - Zoom", "Canvas - Pan"}));
    EXPECT_EQ(tracker.pendingDeliveryCount(), 0);
}

TEST_F(Analytics, DeferredPropertiesAreBuiltOnTheQueue) {
    configure();
    QThread* builtOn = nullptr;
    tracker.trackDeferred(AnalyticsEvent::executionFinished, [&] {
        builtOn = QThread::currentThread();
        return TelemetryProperties{{"duration", 1.5}};
    });
    drain();
    EXPECT_NE(builtOn, QThread::currentThread());
    EXPECT_EQ(eventNames(), QStringList{"Execution - Finished"});
}

TEST_F(Analytics, DeferredEventsAreNotQueuedWhileTheClientAcceptsNone) {
    configure();
    drain();
    record->acceptsEvents = false;
    holdQueue();
    tracker.trackDeferred(AnalyticsEvent::executionFinished, [] {
        ADD_FAILURE() << "properties built for a client that records nothing";
        return TelemetryProperties{};
    });
    EXPECT_EQ(tracker.pendingDeliveryCount(), 0);
    releaseQueue();
    record->acceptsEvents = true;
    tracker.trackDeferred(AnalyticsEvent::executionStarted, [] { return TelemetryProperties{}; });
    drain();
    EXPECT_EQ(eventNames(), QStringList{"Execution - Started"});
}

TEST_F(Analytics, FlushReachesTheClientAfterEverythingQueuedBefore) {
    configure();
    tracker.track(AnalyticsEvent::appTerminated);
    test::runTask(tracker.flush());
    EXPECT_EQ(eventNames(), QStringList{"App - Terminated"});
    EXPECT_EQ(record->calls.last(), "flush");
}

TEST(AnalyticsEventNames, AreAreaHyphenAction) {
    EXPECT_EQ(analyticsEventName(AnalyticsEvent::appLaunched), "App - Launched");
    EXPECT_EQ(analyticsEventName(AnalyticsEvent::componentEditorClickPermissionAction),
              "Component Editor - Click Permission Action");
    EXPECT_EQ(analyticsEventName(AnalyticsEvent::ruleImportCancelled), "Rule Import - Cancelled");
    for (int i = 0; i < kAnalyticsEventCount; ++i) {
        const QString name = analyticsEventName(static_cast<AnalyticsEvent>(i));
        EXPECT_EQ(name.count(QStringLiteral(" - ")), 1) << name.toStdString();
    }
}
