#include "engine/common_variables/workspace_application_monitor.h"
#include "model/catalog/rule_component_catalog.h"
#include "platform/sim/simulated_application_windows.h"
#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_workspace.h"
#include "triggers/trigger_test_support.h"
#include "triggers/window_elements.h"
#include "triggers/window_lifecycle_trigger_provider.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace mivo::test {
namespace {

using Kind = WindowLifecycleEventKind;

void turn() { QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall); }

WindowElement window(quint64 number) {
    return standardWindow(number, u"Window "_qs + QString::number(number));
}

struct WindowLifecycleProviders : ::testing::Test {
    SimulatedClock clock{QDateTime(QDate(2024, 3, 1), QTime(8, 0), Qt::UTC)};
    SimulatedWorkspace workspace{clock};
    WorkspaceApplicationMonitor applications{workspace};
    SimulatedApplicationWindows windows{clock};
    std::shared_ptr<WindowLifecycleMonitor> monitor = std::make_shared<WindowLifecycleMonitor>(
        WindowLifecycleMonitor::Services{&windows, &workspace, &applications, nullptr, &clock, nullptr});
    std::vector<std::shared_ptr<RuleTriggerProvider>> providers =
        WindowLifecycleTriggerProvider::makeAll(monitor, clock);
    RuleComponentCatalog catalog =
        RuleComponentCatalog::builtIn(clock, RuleCatalogContext{}, RulePlatformFeatures::all());

    WindowLifecycleProviders() {
        workspace.addApplication({10, u"org.example.Editor"_qs, u"/usr/bin/editor"_qs, u"Editor"_qs});
        workspace.addApplication({20, u"org.example.Viewer"_qs, std::nullopt, u"Viewer"_qs});
        windows.setWindows(10, {window(1)});
        windows.setWindows(20, {window(5)});
    }
    void TearDown() override {
        providers.clear();
        monitor.reset();
        clock.advance(1h);
    }

    WindowLifecycleTriggerProvider& provider(Kind kind) {
        return static_cast<WindowLifecycleTriggerProvider&>(*providers.at(std::size_t(kind)));
    }
    RuleTriggerSubscriptionKey keyFor(Kind kind, const RuleApplicationReference& target) const {
        RuleComponentInstance instance{
            QUuid::createUuid(), WindowLifecycleTriggerProvider::keyFor(kind),
            RuleComponentConfiguration{
                {{QStringLiteral("application"), RuleComponentValue::application(target)}}}};
        return RuleTriggerSubscriptionKey::make(instance, catalog);
    }
    static const RuleComponentValue& value(const RuleTriggerEvent& event, const QString& name) {
        return event.payload.values.at(event.componentKey.rawValue() + u'.' + name);
    }
};

TEST_F(WindowLifecycleProviders, EventsReachTheKeysNamingTheirApplication) {
    WindowLifecycleTriggerProvider& created = provider(Kind::created);
    WindowLifecycleTriggerProvider& minimized = provider(Kind::minimized);
    const auto byPath = keyFor(Kind::created, {{}, {}, u"/USR/BIN/EDITOR"_qs});
    const auto byName = keyFor(Kind::created, {u"eDiToR"_qs, {}, {}});
    const auto any =
        keyFor(Kind::created, {{}, RuleApplicationReference::anyApplicationBundleIdentifier(), {}});
    const auto other = keyFor(Kind::created, {{}, u"org.example.other"_qs, {}});
    runTask(created.update({byPath, byName, other}));
    runTask(minimized.update({keyFor(Kind::minimized, {{}, u"ORG.EXAMPLE.EDITOR"_qs, {}})}));
    clock.runDue();
    EXPECT_EQ(monitor->observedProcesses(), (QList<qint64>{10})) << "the monitor watches what the keys name";

    windows.addWindow(10, window(2));
    clock.runDue();
    auto events = takeEvents(*created.eventStream());
    ASSERT_EQ(events.size(), 2u) << "one per matching key";
    EXPECT_NE(events[0].subscriptionKey, events[1].subscriptionKey);
    EXPECT_EQ(events[0].timestamp, events[1].timestamp);
    EXPECT_EQ(events[0].payload, events[1].payload);
    EXPECT_EQ(value(events[0], u"windowCount"_qs), RuleComponentValue::integer(2));
    EXPECT_EQ(value(events[0], u"eventKind"_qs), RuleComponentValue::string(u"created"_qs));
    EXPECT_EQ(value(events[0], u"windowID"_qs), RuleComponentValue::string(u"2"_qs));
    EXPECT_EQ(value(events[0], u"windowTitle"_qs), RuleComponentValue::string(u"Window 2"_qs));
    const RuleLoggerDetails& details = events[0].diagnosticDetails;
    EXPECT_EQ(details.at(u"windowCount"_qs), RuleLoggerLoggedValue::integer(2));
    EXPECT_EQ(details.at(u"processID"_qs), RuleLoggerLoggedValue::integer(10));
    EXPECT_EQ(details.at(u"eventSource"_qs), RuleLoggerLoggedValue::string(u"windowLifecycleMonitor"_qs));
    EXPECT_TRUE(details.contains(u"event"_qs));

    // A changed set while registered reaches the monitor without a second registration.
    const std::optional<QUuid> token = created.monitorToken();
    runTask(created.update({any}));
    EXPECT_EQ(created.monitorToken(), token);
    EXPECT_EQ(monitor->subscriptionCount(), 2u);
    clock.runDue();
    EXPECT_EQ(monitor->observedProcesses(), (QList<qint64>{10, 20}));
    windows.addWindow(20, window(6));
    clock.runDue();
    events = takeEvents(*created.eventStream());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].subscriptionKey, any);

    windows.minimizeWindow(10, window(1).elementHash);
    clock.advance(2s);
    events = takeEvents(*minimized.eventStream());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_FALSE(events[0].payload.values.contains(minimized.componentKey().rawValue() + u".windowCount"_qs));
    EXPECT_FALSE(events[0].diagnosticDetails.contains(u"windowCount"_qs));
    EXPECT_EQ(value(events[0], u"eventKind"_qs), RuleComponentValue::string(u"minimized"_qs));
    EXPECT_TRUE(takeEvents(*created.eventStream()).empty());
}

TEST_F(WindowLifecycleProviders, ARegistrationOvertakenByUpdatesLeavesExactlyOne) {
    WindowLifecycleTriggerProvider& closed = provider(Kind::closed);
    const auto key = keyFor(Kind::closed, {u"Editor"_qs, {}, {}});

    TaskProbe<void> registering(closed.update({key}));
    EXPECT_TRUE(closed.isAcquiringToken());
    runTask(closed.update({}));
    turn();
    EXPECT_TRUE(registering.done());
    EXPECT_EQ(monitor->subscriptionCount(), 0u) << "the registration came back unwanted";
    EXPECT_FALSE(closed.monitorToken());

    TaskProbe<void> again(closed.update({key}));
    runTask(closed.update({}));
    TaskProbe<void> third(closed.update({key}));
    EXPECT_TRUE(third.done()) << "a registration is already on its way";
    turn();
    turn();
    EXPECT_TRUE(again.done());
    EXPECT_EQ(monitor->subscriptionCount(), 1u);
    ASSERT_TRUE(closed.monitorToken());
    EXPECT_TRUE(monitor->hasSubscription(*closed.monitorToken()));
    EXPECT_FALSE(closed.isAcquiringToken());

    // The stream made for the first try is gone: events come through the new one.
    clock.runDue();
    windows.removeWindow(10, window(1).elementHash);
    clock.runDue();
    EXPECT_EQ(takeEvents(*closed.eventStream()).size(), 1u);
}

TEST_F(WindowLifecycleProviders, ShutdownEndsTheStreamAndTheRegistration) {
    WindowLifecycleTriggerProvider& created = provider(Kind::created);
    WindowLifecycleTriggerProvider& closed = provider(Kind::closed);
    runTask(created.update({keyFor(Kind::created, {u"Editor"_qs, {}, {}})}));
    runTask(closed.update({keyFor(Kind::closed, {u"Viewer"_qs, {}, {}})}));
    const QUuid token = *created.monitorToken();
    runTask(created.shutdown());
    EXPECT_TRUE(created.eventStream()->isFinished());
    EXPECT_FALSE(monitor->hasSubscription(token));
    EXPECT_EQ(monitor->subscriptionCount(), 1u);
    runTask(created.update({keyFor(Kind::created, {u"Editor"_qs, {}, {}})}));
    EXPECT_EQ(monitor->subscriptionCount(), 1u) << "nothing registers after shutdown";
    runTask(closed.shutdown());
    EXPECT_FALSE(monitor->isObserving());
}

} // namespace
} // namespace mivo::test
