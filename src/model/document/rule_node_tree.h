#pragma once

#include "model/document/automation_rule.h"

#include <QUuid>
#include <vector>

namespace mivo {

/// One node created by an insertion, for the caller's reports.
struct RuleNodeAddition {
    QUuid nodeID;
    RuleNodeKind kind = RuleNodeKind::action;
    /// The node whose child list received the new node.
    QUuid parentNodeID;

    friend bool operator==(const RuleNodeAddition&, const RuleNodeAddition&) = default;
};

// The flow editor's insertions. Each works on the child list of the owner node (found by
// identifier in the tree below `root`, the rule's root node), creates its nodes with fresh
// identifiers and the titles "If" (condition) and "Do" (action), and returns the nodes it
// created, parent before child. An empty result means nothing changed: the owner was not found,
// an index was out of range, a trigger was asked for or stood at the index, or the change would
// carry the tree past kRuleMaximumNodeLevels.

/// A trigger root: a rule whose root is not a trigger gets a new empty trigger "When" in its
/// place; the old tree is dropped.
void insertRootTrigger(AutomationRule& rule);

/// A condition below the owner: when its children hold a condition, or no action, a new "If"
/// with a "Do" child is appended; otherwise every action child moves, in order, below a new
/// "If" that takes the place of the first of them.
std::vector<RuleNodeAddition> insertNode(RuleNode& root, const QUuid& ownerID);

/// An action below the last action of the chain that hangs from the owner's last condition or
/// action child (or below that child, or below the owner when it has none).
std::vector<RuleNodeAddition> appendActionNode(RuleNode& root, const QUuid& ownerID);

/// A condition branch ("If" with a "Do" child) right after the owner's child at `index`.
std::vector<RuleNodeAddition> appendingNewNode(RuleNode& root, const QUuid& ownerID, qsizetype index);

/// A node of `kind` in place of the owner's child at `index`, which becomes its only child.
std::vector<RuleNodeAddition> applyingAddition(RuleNode& root, const QUuid& ownerID, qsizetype index,
                                               RuleNodeKind kind);

/// Puts `replacement` (whole, children included) in place of the first node with `nodeID` in a
/// depth-first walk in child order, `root` itself first; false when no node has that identifier.
/// The replacement may carry another identifier and other children.
bool replaceNode(RuleNode& root, const QUuid& nodeID, RuleNode replacement);

} // namespace mivo
