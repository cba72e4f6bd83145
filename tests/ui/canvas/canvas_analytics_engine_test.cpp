#include "model/catalog/trigger_keys.h"
#include "model/json/json_coding.h"
#include "platform/sim/memory_settings.h"
#include "platform/sim/simulated_clock.h"
#include "shared/analytics_tracker.h"
#include "shared/device_id_provider.h"
#include "shared/recording_telemetry_clients.h"
#include "ui/canvas/rule_flow_canvas_analytics.h"

#include <gtest/gtest.h>

namespace mivo::test {
namespace {

namespace A = RuleFlowCanvasAnalytics;

const QUuid kRule = QUuid::fromString(QStringLiteral("22222222-2222-2222-2222-222222222222"));
const QUuid kParent = QUuid::fromString(QStringLiteral("44444444-4444-4444-4444-444444444444"));

class CanvasAnalytics : public ::testing::Test {
protected:
    CanvasAnalytics() { tracker.configure(false, QStringLiteral("1.2"), QStringLiteral("42"), ids); }

    QList<std::pair<QString, TelemetryProperties>> tracked() {
        tracker.deliveryQueue().waitUntilIdle();
        QMutexLocker lock(&record->mutex);
        return record->events;
    }
    QStringList names() {
        QStringList result;
        for (const auto& event : tracked()) {
            result.append(event.first);
        }
        return result;
    }

    SimulatedClock clock;
    MemorySettings settings;
    DeviceIDProvider ids{settings, QStringLiteral("/nonexistent/machine-id")};
    std::shared_ptr<RecordedAnalytics> record = std::make_shared<RecordedAnalytics>();
    AnalyticsTracker tracker{std::make_unique<RecordingAnalyticsClient>(record), clock};
};

TEST_F(CanvasAnalytics, ConditionBranchSendsItsClickThenBothNodes) {
    const QUuid condition = QUuid::createUuid();
    const QUuid action = QUuid::createUuid();
    A::trackAddConditionBranchClick(tracker, kRule, kParent);
    A::trackNodesAdded(
        tracker, kRule,
        {{condition, RuleNodeKind::condition, kParent}, {action, RuleNodeKind::action, condition}},
        QStringLiteral("condition_branch"));
    const auto events = tracked();
    ASSERT_EQ(events.size(), 3);
    EXPECT_EQ(events[0].first, QStringLiteral("Canvas - Click Add Condition Branch"));
    EXPECT_EQ(events[0].second.value(QStringLiteral("parent_node_id")),
              TelemetryValue(QStringLiteral("44444444-4444-4444-4444-444444444444")));
    EXPECT_EQ(events[1].first, QStringLiteral("Rule - Node Added"));
    EXPECT_EQ(events[1].second.value(QStringLiteral("node_kind")),
              TelemetryValue(QStringLiteral("condition")));
    EXPECT_EQ(events[2].second.value(QStringLiteral("node_kind")), TelemetryValue(QStringLiteral("action")));
    EXPECT_EQ(events[2].second.value(QStringLiteral("parent_node_id")), TelemetryValue(uuidText(condition)));
    for (int i : {1, 2}) {
        EXPECT_EQ(events[i].second.value(QStringLiteral("creation_source")),
                  TelemetryValue(QStringLiteral("condition_branch")));
        EXPECT_EQ(events[i].second.value(QStringLiteral("rule_id")),
                  TelemetryValue(QStringLiteral("22222222-2222-2222-2222-222222222222")));
    }
}

TEST_F(CanvasAnalytics, ARefusedEditSendsOnlyItsClick) {
    A::trackAddNodeClick(tracker, kRule, RuleNodeKind::action, kParent);
    A::trackNodesAdded(tracker, kRule, {}, QStringLiteral("node_add"));
    const auto events = tracked();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].first, QStringLiteral("Canvas - Click Add Node"));
    EXPECT_EQ(events[0].second.value(QStringLiteral("node_kind")), TelemetryValue(QStringLiteral("action")));
}

TEST_F(CanvasAnalytics, DeletingANodeReportsItsOwnInstancesOnly) {
    RuleNode child;
    child.id = QUuid::createUuid();
    child.instances.push_back(
        {QUuid::createUuid(), RuleComponentKey(QStringLiteral("action.control.delay")), {}});
    RuleNode node;
    node.id = kParent;
    node.kind = RuleNodeKind::trigger;
    node.children.push_back(child);
    for (int i = 0; i < 3; ++i) {
        node.instances.push_back({QUuid::createUuid(), RuleComponentKey(TriggerKeys::systemWake), {}});
    }
    A::trackDeleteNodeClick(tracker, kRule, node);
    A::trackNodeDeleted(tracker, kRule, node);
    EXPECT_EQ(names(),
              (QStringList{"Canvas - Click Delete Node", "Rule - Node Deleted", "Rule - Component Deleted",
                           "Rule - Component Deleted", "Rule - Component Deleted"}));
    const auto events = tracked();
    EXPECT_FALSE(events[1].second.contains(QStringLiteral("parent_node_id")));
    const TelemetryProperties& last = events[4].second;
    EXPECT_EQ(last.value(QStringLiteral("component_instance_id")),
              TelemetryValue(uuidText(node.instances[2].id)));
    EXPECT_EQ(last.value(QStringLiteral("component_key")), TelemetryValue(TriggerKeys::systemWake));
    EXPECT_EQ(last.value(QStringLiteral("component_kind")), TelemetryValue(QStringLiteral("trigger")));
    EXPECT_EQ(last.value(QStringLiteral("node_id")),
              TelemetryValue(QStringLiteral("44444444-4444-4444-4444-444444444444")));
}

} // namespace
} // namespace mivo::test
