#pragma once

#include "model/document/rule_node.h"
#include "model/presentation/rule_available_variable.h"
#include "platform/uuid_key.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>
#include <vector>

namespace mivo {

class RuleComponentCatalog;

/// A variable found in a scope, with the title of the group it was found in (none for a
/// common variable).
struct RuleScopedVariable {
    RuleAvailableVariable variable;
    std::optional<QString> sourceTitle;

    /// "from {producer}" with the source title, localised; none without a source title.
    std::optional<QString> localizedSource() const;

    friend bool operator==(const RuleScopedVariable&, const RuleScopedVariable&) = default;
};

/// The outputs of one trigger instance. Never empty.
struct RuleTriggerVariableGroup {
    QUuid producerNodeID;
    QUuid producerInstanceID;
    /// Every instance of the trigger node, with outputs or not: a run started by another one
    /// leaves this group's variables empty.
    int producerNodeInstanceCount = 0;
    /// The component's title, numbered when several groups share it.
    QString title;
    QList<RuleAvailableVariable> variables;

    friend bool operator==(const RuleTriggerVariableGroup&, const RuleTriggerVariableGroup&) = default;
};

/// The outputs of one action instance. Never empty.
struct RuleActionVariableGroup {
    QUuid producerNodeID;
    QUuid producerInstanceID;
    QString title;
    QList<RuleAvailableVariable> variables;

    friend bool operator==(const RuleActionVariableGroup&, const RuleActionVariableGroup&) = default;
};

/// The variables one component instance may use at its place in a rule: the common variables,
/// the outputs of the rule's trigger instances and those of the action instances that run before
/// it, searched in that order. Nothing is cached: every build walks the path and makes every
/// variable afresh with the current language.
struct RuleVariableScope {
    QList<RuleAvailableVariable> commonVariables;
    QList<RuleTriggerVariableGroup> triggerVariableGroups;
    QList<RuleActionVariableGroup> actionVariableGroups;

    friend bool operator==(const RuleVariableScope&, const RuleVariableScope&) = default;

    static const RuleVariableScope& empty();
    /// The common variables and no groups.
    static RuleVariableScope commonOnly();

    /// The scope of the instance with `instanceID`, which must sit in a node of `expectedKind`;
    /// none when it does not.
    static std::optional<RuleVariableScope> forInstance(const QUuid& instanceID, RuleNodeKind expectedKind,
                                                        const RuleNode& root,
                                                        const RuleComponentCatalog& catalog);
    /// One scope per instance of the action node `nodeID`, each seeing the instances before it;
    /// empty for a missing node or one that is not an action node.
    static UuidHash<RuleVariableScope> scopesByInstance(const RuleNode& root, const QUuid& nodeID,
                                                        const RuleComponentCatalog& catalog);
    /// The variable a condition instance compares, found in its scope; none when the reference,
    /// the instance's condition node or the variable is missing.
    static std::optional<RuleScopedVariable> conditionVariable(const RuleComponentInstance& condition,
                                                               const RuleNode& root,
                                                               const RuleComponentCatalog& catalog);

    /// The first variable whose reference equals `reference` (common variables, then trigger
    /// groups, then action groups), with its group's title.
    std::optional<RuleScopedVariable> scopedVariable(const RuleVariableReference& reference) const;
    std::optional<RuleAvailableVariable> availableVariable(const RuleVariableReference& reference) const;
    QList<RuleAvailableVariable> allVariables() const;
    /// For a trigger output of a node with several trigger instances: the note that the variable
    /// has a value only when its own trigger started the run (bold variable and producer).
    std::optional<QString> availabilityHelp(const RuleVariableReference& reference) const;

    // The steps, for the editor's scope in front of a whole node.

    /// The nodes from the root to the node with `nodeID`, depth first in child order.
    static std::optional<std::vector<const RuleNode*>> nodePath(const QUuid& nodeID, const RuleNode& root);
    /// The nodes from the root to the node holding the instance.
    static std::optional<std::vector<const RuleNode*>> instancePath(const QUuid& instanceID,
                                                                    const RuleNode& root);
    /// The common variables and the unnumbered groups of a run of nodes in path order.
    static RuleVariableScope collectGroups(const std::vector<const RuleNode*>& nodes,
                                           const RuleComponentCatalog& catalog);
    /// The scope of an instance of the path's last node, with numbered titles.
    static RuleVariableScope scopeAlongPath(const std::vector<const RuleNode*>& path, const QUuid& instanceID,
                                            const RuleComponentCatalog& catalog);
    static QList<RuleTriggerVariableGroup> triggerGroups(const RuleNode& node,
                                                         const RuleComponentCatalog& catalog);
    /// The groups of the node's instances in [first, last) (all of them by default).
    static QList<RuleActionVariableGroup> actionGroups(const RuleNode& node,
                                                       const RuleComponentCatalog& catalog,
                                                       std::size_t first = 0,
                                                       std::size_t last = static_cast<std::size_t>(-1));
    static QList<RuleTriggerVariableGroup> titledTriggerGroups(QList<RuleTriggerVariableGroup> groups);
    static QList<RuleActionVariableGroup> titledActionGroups(QList<RuleActionVariableGroup> groups);
};

} // namespace mivo
