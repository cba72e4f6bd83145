#pragma once

#include "model/document/rule_node.h"
#include "model/document/rule_node_tree.h"

#include <QString>
#include <QUuid>
#include <vector>

// The usage events of the canvas's structural edits: the click that asked for an edit, sent
// before the tree changes, and the nodes added or the node (with its own instances) removed,
// sent after the change was written back.

namespace mivo {

class AnalyticsTracker;

namespace RuleFlowCanvasAnalytics {

void trackAddNodeClick(AnalyticsTracker& tracker, const QUuid& ruleID, RuleNodeKind kind,
                       const QUuid& parentNodeID);
void trackAddConditionBranchClick(AnalyticsTracker& tracker, const QUuid& ruleID, const QUuid& parentNodeID);
void trackDeleteNodeClick(AnalyticsTracker& tracker, const QUuid& ruleID, const RuleNode& node);
/// "Rule - Node Deleted", then one "Rule - Component Deleted" per instance of the node itself.
void trackNodeDeleted(AnalyticsTracker& tracker, const QUuid& ruleID, const RuleNode& node);
/// One "Rule - Node Added" per addition, in order; `creationSource` is "node_add" or
/// "condition_branch".
void trackNodesAdded(AnalyticsTracker& tracker, const QUuid& ruleID,
                     const std::vector<RuleNodeAddition>& additions, const QString& creationSource);

} // namespace RuleFlowCanvasAnalytics
} // namespace mivo
