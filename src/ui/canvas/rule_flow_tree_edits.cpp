#include "ui/canvas/rule_flow_tree_edits.h"

#include "model/document/rule_node_tree.h"
#include "ui/canvas/rule_flow_canvas_analytics.h"

namespace mivo::RuleFlowTreeEdits {

namespace {

const QString kNodeAdd = QStringLiteral("node_add");

void report(AnalyticsTracker* tracker, const QUuid& ruleID, const std::vector<RuleNodeAddition>& additions,
            const QString& source) {
    if (tracker && !additions.empty()) {
        RuleFlowCanvasAnalytics::trackNodesAdded(*tracker, ruleID, additions, source);
    }
}

} // namespace

bool insertNodeAbove(AutomationRule& rule, const QUuid& parentID, qsizetype index, RuleNodeKind kind,
                     AnalyticsTracker* tracker) {
    if (tracker) {
        RuleFlowCanvasAnalytics::trackAddNodeClick(*tracker, rule.id, kind, parentID);
    }
    const auto additions = applyingAddition(rule.ruleData, parentID, index, kind);
    report(tracker, rule.id, additions, kNodeAdd);
    return !additions.empty();
}

bool addConditionBranch(AutomationRule& rule, const QUuid& parentID, qsizetype index,
                        AnalyticsTracker* tracker) {
    if (tracker) {
        RuleFlowCanvasAnalytics::trackAddConditionBranchClick(*tracker, rule.id, parentID);
    }
    const auto additions = appendingNewNode(rule.ruleData, parentID, index);
    report(tracker, rule.id, additions, QStringLiteral("condition_branch"));
    return !additions.empty();
}

bool addChildNode(AutomationRule& rule, const QUuid& nodeID, RuleNodeKind kind, AnalyticsTracker* tracker) {
    if (tracker) {
        RuleFlowCanvasAnalytics::trackAddNodeClick(*tracker, rule.id, kind, nodeID);
    }
    std::vector<RuleNodeAddition> additions;
    switch (kind) {
    case RuleNodeKind::condition:
        additions = insertNode(rule.ruleData, nodeID);
        break;
    case RuleNodeKind::action:
        additions = appendActionNode(rule.ruleData, nodeID);
        break;
    case RuleNodeKind::trigger:
        break;
    }
    report(tracker, rule.id, additions, kNodeAdd);
    return !additions.empty();
}

bool deleteNode(AutomationRule& rule, const QUuid& parentID, qsizetype index, std::optional<QUuid>& selection,
                AnalyticsTracker* tracker) {
    RuleNode* parent = rule.ruleData.findNode(parentID);
    if (!parent || index < 0 || index >= qsizetype(parent->children.size())) {
        return false;
    }
    const RuleNode node = parent->children[std::size_t(index)];
    const std::optional<std::vector<RuleNode>> promoted = node.promotedChildren();
    if (tracker) {
        RuleFlowCanvasAnalytics::trackDeleteNodeClick(*tracker, rule.id, node);
    }
    auto& row = parent->children;
    row.erase(row.begin() + index);
    if (promoted) {
        row.insert(row.begin() + index, promoted->begin(), promoted->end());
    }
    if (selection) {
        const bool keptBelowPromoted =
            promoted && std::any_of(promoted->begin(), promoted->end(),
                                    [&](const RuleNode& child) { return child.containsNode(*selection); });
        if (!keptBelowPromoted && node.containsNode(*selection)) {
            selection.reset();
        }
    }
    if (tracker) {
        RuleFlowCanvasAnalytics::trackNodeDeleted(*tracker, rule.id, node);
    }
    return true;
}

bool deselectNode(std::optional<QUuid>& selection, const QUuid& nodeID) {
    if (selection != nodeID) {
        return false;
    }
    selection.reset();
    return true;
}

} // namespace mivo::RuleFlowTreeEdits
