#pragma once

#include "model/document/rule_component_instance.h"
#include "model/document/rule_enumerations.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <optional>
#include <vector>

namespace mivo {

class JsonRef;

/// One node of a rule's tree. A node owns its children by value; there are no parent links,
/// so a node is reached by walking down from the root.
struct RuleNode {
    QUuid id;
    RuleNodeKind kind = RuleNodeKind::action;
    QString title;
    /// Triggers (any one starts the rule), conditions (combined by `conditionMatchMode`) or
    /// actions (run in list order).
    std::vector<RuleComponentInstance> instances;
    /// Each child begins a branch of the flow.
    std::vector<RuleNode> children;
    RuleConditionMatchMode conditionMatchMode = RuleConditionMatchMode::and_;

    /// "children" only when there are some, "conditionMatchMode" only when it is "or".
    /// Throws RuleCodedError "rule_tree_too_deep" for a tree deeper than
    /// kRuleMaximumNodeLevels, and what RuleComponentValue::toJson throws.
    QJsonObject toJson() const;
    /// Reads "kind", "id", "title", "instances", "children", "conditionMatchMode" in this
    /// order. Throws RuleDecodingError, also for a tree deeper than kRuleMaximumNodeLevels.
    static RuleNode fromJson(const QJsonValue& json, const RuleInstanceCompletion& complete = {});
    static RuleNode fromJson(const JsonRef& json, const RuleInstanceCompletion& complete = {});

    /// Whether this node or any node below it has the identifier / the kind.
    bool containsNode(const QUuid& nodeID) const;
    bool containsKind(RuleNodeKind kind) const;
    /// The first node with the identifier in a depth-first walk in child order, or nullptr.
    const RuleNode* findNode(const QUuid& nodeID) const;
    RuleNode* findNode(const QUuid& nodeID);
    /// The children that take a deleted node's place: those of a condition or an action; a
    /// trigger gives none.
    std::optional<std::vector<RuleNode>> promotedChildren() const;
    /// The same shape: identifiers and kinds of the nodes, identifiers and keys of their
    /// instances, level by level. Titles, values and match modes do not count.
    bool hasSameStructure(const RuleNode& other) const;
    /// Node levels of the subtree: 1 for a leaf.
    int levels() const;

    friend bool operator==(const RuleNode&, const RuleNode&) = default;
};

} // namespace mivo
