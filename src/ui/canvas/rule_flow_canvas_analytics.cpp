#include "ui/canvas/rule_flow_canvas_analytics.h"

#include "model/document/rule_enumerations.h"
#include "model/json/json_coding.h"
#include "shared/analytics_tracker.h"

namespace mivo::RuleFlowCanvasAnalytics {

namespace {

TelemetryProperties nodeProperties(const QUuid& ruleID, const RuleNode& node) {
    return {{QStringLiteral("rule_id"), uuidText(ruleID)},
            {QStringLiteral("node_id"), uuidText(node.id)},
            {QStringLiteral("node_kind"), storedString(node.kind)}};
}

} // namespace

void trackAddNodeClick(AnalyticsTracker& tracker, const QUuid& ruleID, RuleNodeKind kind,
                       const QUuid& parentNodeID) {
    tracker.track(AnalyticsEvent::canvasClickAddNode,
                  TelemetryProperties{{QStringLiteral("rule_id"), uuidText(ruleID)},
                                      {QStringLiteral("node_kind"), storedString(kind)},
                                      {QStringLiteral("parent_node_id"), uuidText(parentNodeID)}});
}

void trackAddConditionBranchClick(AnalyticsTracker& tracker, const QUuid& ruleID, const QUuid& parentNodeID) {
    tracker.track(AnalyticsEvent::canvasClickAddConditionBranch,
                  TelemetryProperties{{QStringLiteral("rule_id"), uuidText(ruleID)},
                                      {QStringLiteral("parent_node_id"), uuidText(parentNodeID)}});
}

void trackDeleteNodeClick(AnalyticsTracker& tracker, const QUuid& ruleID, const RuleNode& node) {
    tracker.track(AnalyticsEvent::canvasClickDeleteNode, nodeProperties(ruleID, node));
}

void trackNodeDeleted(AnalyticsTracker& tracker, const QUuid& ruleID, const RuleNode& node) {
    const TelemetryProperties base = nodeProperties(ruleID, node);
    tracker.track(AnalyticsEvent::ruleNodeDeleted, base);
    QList<TelemetryProperties> components;
    for (const RuleComponentInstance& instance : node.instances) {
        TelemetryProperties properties = base;
        properties.insert(QStringLiteral("component_instance_id"), uuidText(instance.id));
        properties.insert(QStringLiteral("component_key"), instance.key.rawValue());
        properties.insert(QStringLiteral("component_kind"), storedString(node.kind));
        components.append(properties);
    }
    tracker.trackEach(AnalyticsEvent::ruleComponentDeleted, components);
}

void trackNodesAdded(AnalyticsTracker& tracker, const QUuid& ruleID,
                     const std::vector<RuleNodeAddition>& additions, const QString& creationSource) {
    QList<TelemetryProperties> added;
    for (const RuleNodeAddition& addition : additions) {
        added.append({{QStringLiteral("rule_id"), uuidText(ruleID)},
                      {QStringLiteral("node_id"), uuidText(addition.nodeID)},
                      {QStringLiteral("node_kind"), storedString(addition.kind)},
                      {QStringLiteral("parent_node_id"), uuidText(addition.parentNodeID)},
                      {QStringLiteral("creation_source"), creationSource}});
    }
    tracker.trackEach(AnalyticsEvent::ruleNodeAdded, added);
}

} // namespace mivo::RuleFlowCanvasAnalytics
