#pragma once

#include "model/document/automation_rule.h"

#include <QUuid>
#include <optional>

// The structural edits the canvas makes to a rule's tree: a node inserted above a child, a
// condition branch beside one, a child added below a leaf (or below the root) and a node
// deleted from its row. A row is addressed by its parent's id and an index into the parent's
// children, as the canvas drew it. Each edit sends its click event first and its rule events
// after the tree changed; a refused edit leaves the rule as it was and sends no rule event.
// Main thread.

namespace mivo {

class AnalyticsTracker;

namespace RuleFlowTreeEdits {

/// A new node of `kind` ("If" or "Do") takes the place of the parent's child at `index` and
/// holds it as its only child. Refused for a trigger kind, a trigger at the index or an index
/// outside the row. True when the rule changed.
bool insertNodeAbove(AutomationRule& rule, const QUuid& parentID, qsizetype index, RuleNodeKind kind,
                     AnalyticsTracker* tracker);

/// "If" holding "Do" right after the parent's child at `index`.
bool addConditionBranch(AutomationRule& rule, const QUuid& parentID, qsizetype index,
                        AnalyticsTracker* tracker);

/// Below the node `nodeID` (a leaf, or the root): a condition adds "If" holding "Do", an action
/// adds "Do"; a trigger adds nothing.
bool addChildNode(AutomationRule& rule, const QUuid& nodeID, RuleNodeKind kind, AnalyticsTracker* tracker);

/// Removes the parent's child at `index`; a condition's or action's children take its place,
/// in order, and a trigger goes with its whole subtree. A selection on the removed node or
/// inside a removed subtree is cleared; one on a promoted child (or below it) stays. False,
/// with nothing sent, when the index is outside the row.
bool deleteNode(AutomationRule& rule, const QUuid& parentID, qsizetype index, std::optional<QUuid>& selection,
                AnalyticsTracker* tracker);

/// Clears the selection when it is `nodeID`; true when it did.
bool deselectNode(std::optional<QUuid>& selection, const QUuid& nodeID);

} // namespace RuleFlowTreeEdits
} // namespace mivo
