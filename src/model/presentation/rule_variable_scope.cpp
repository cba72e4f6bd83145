#include "model/presentation/rule_variable_scope.h"

#include "model/catalog/action_output_variables.h"
#include "model/catalog/rule_component_catalog.h"
#include "model/catalog/trigger_output_variables.h"
#include "model/catalog/variable_resolution.h"
#include "model/conditions/rule_condition_expression.h"
#include "shared/localization.h"

namespace mivo {

using namespace Qt::StringLiterals;

namespace {

using Source = RuleVariableReference::Source;
using NodePath = std::vector<const RuleNode*>;

QString producerTitle(const RuleComponentKey& key, const RuleComponentCatalog& catalog) {
    if (const RuleComponentDefinition* definition = catalog.definition(key)) {
        return localizedAppString(u"component."_s + key.rawValue() + u".title"_s, definition->title);
    }
    return key.rawValue();
}

QList<RuleAvailableVariable> availableVariables(const QList<RuleVariableDefinition>& definitions,
                                                Source source, const RuleNode& node,
                                                const RuleComponentInstance& instance, const QString& title) {
    QList<RuleAvailableVariable> variables;
    variables.reserve(definitions.size());
    for (const RuleVariableDefinition& definition : definitions) {
        variables.append(RuleAvailableVariable::fromDefinition(
            definition, source, RuleAvailableVariable::Producer{node.id, instance.id, title}));
    }
    return variables;
}

// Depth first in child order; `matches` decides whether a node ends the path.
template <typename Matches> std::optional<NodePath> searchPath(const RuleNode& root, Matches matches) {
    // Iterative, so a deep tree cannot exhaust the stack: each frame is a node and the index of
    // the next child to visit.
    std::vector<std::pair<const RuleNode*, std::size_t>> stack{{&root, 0}};
    if (matches(root)) {
        return NodePath{&root};
    }
    while (!stack.empty()) {
        auto& [node, next] = stack.back();
        if (next >= node->children.size()) {
            stack.pop_back();
            continue;
        }
        const RuleNode& child = node->children[next++];
        stack.emplace_back(&child, 0);
        if (matches(child)) {
            NodePath path;
            path.reserve(stack.size());
            for (const auto& frame : stack) {
                path.push_back(frame.first);
            }
            return path;
        }
    }
    return std::nullopt;
}

template <typename Group>
QList<Group> numbered(QList<Group> groups, QStringList (*number)(const QStringList&)) {
    QStringList titles;
    titles.reserve(groups.size());
    for (const Group& group : groups) {
        titles.append(group.title);
    }
    const QStringList numberedTitles = number(titles);
    for (qsizetype i = 0; i < groups.size(); ++i) {
        groups[i].title = numberedTitles[i];
    }
    return groups;
}

RuleVariableScope titled(RuleVariableScope scope) {
    scope.triggerVariableGroups =
        RuleVariableScope::titledTriggerGroups(std::move(scope.triggerVariableGroups));
    scope.actionVariableGroups = RuleVariableScope::titledActionGroups(std::move(scope.actionVariableGroups));
    return scope;
}

std::optional<std::size_t> instanceIndex(const RuleNode& node, const QUuid& instanceID) {
    for (std::size_t i = 0; i < node.instances.size(); ++i) {
        if (node.instances[i].id == instanceID) {
            return i;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> RuleScopedVariable::localizedSource() const {
    if (!sourceTitle) {
        return std::nullopt;
    }
    return localizedAppStringWithArguments(u"condition.variable-source"_s, u"from {producer}"_s,
                                           {{u"producer"_s, *sourceTitle}});
}

const RuleVariableScope& RuleVariableScope::empty() {
    static const RuleVariableScope scope;
    return scope;
}

RuleVariableScope RuleVariableScope::commonOnly() {
    RuleVariableScope scope;
    scope.commonVariables = commonAvailableVariables();
    return scope;
}

std::optional<NodePath> RuleVariableScope::nodePath(const QUuid& nodeID, const RuleNode& root) {
    return searchPath(root, [&](const RuleNode& node) { return node.id == nodeID; });
}

std::optional<NodePath> RuleVariableScope::instancePath(const QUuid& instanceID, const RuleNode& root) {
    return searchPath(root,
                      [&](const RuleNode& node) { return instanceIndex(node, instanceID).has_value(); });
}

QList<RuleTriggerVariableGroup> RuleVariableScope::triggerGroups(const RuleNode& node,
                                                                 const RuleComponentCatalog& catalog) {
    QList<RuleTriggerVariableGroup> groups;
    for (const RuleComponentInstance& instance : node.instances) {
        const QList<RuleVariableDefinition>& outputs = triggerOutputVariables(instance.key);
        if (outputs.isEmpty()) {
            continue;
        }
        const QString title = producerTitle(instance.key, catalog);
        groups.append({node.id, instance.id, static_cast<int>(node.instances.size()), title,
                       availableVariables(outputs, Source::trigger, node, instance, title)});
    }
    return groups;
}

QList<RuleActionVariableGroup> RuleVariableScope::actionGroups(const RuleNode& node,
                                                               const RuleComponentCatalog& catalog,
                                                               std::size_t first, std::size_t last) {
    QList<RuleActionVariableGroup> groups;
    last = std::min(last, node.instances.size());
    for (std::size_t i = first; i < last; ++i) {
        const RuleComponentInstance& instance = node.instances[i];
        const QList<RuleVariableDefinition> outputs = outputVariableDefinitions(instance, Source::action);
        if (outputs.isEmpty()) {
            continue;
        }
        const QString title = producerTitle(instance.key, catalog);
        groups.append({node.id, instance.id, title,
                       availableVariables(outputs, Source::action, node, instance, title)});
    }
    return groups;
}

RuleVariableScope RuleVariableScope::collectGroups(const NodePath& nodes,
                                                   const RuleComponentCatalog& catalog) {
    RuleVariableScope scope = commonOnly();
    for (const RuleNode* node : nodes) {
        switch (node->kind) {
        case RuleNodeKind::trigger:
            scope.triggerVariableGroups.append(triggerGroups(*node, catalog));
            break;
        case RuleNodeKind::action:
            scope.actionVariableGroups.append(actionGroups(*node, catalog));
            break;
        case RuleNodeKind::condition:
            break;
        }
    }
    return scope;
}

RuleVariableScope RuleVariableScope::scopeAlongPath(const NodePath& path, const QUuid& instanceID,
                                                    const RuleComponentCatalog& catalog) {
    if (path.empty()) {
        return commonOnly();
    }
    RuleVariableScope scope = collectGroups(NodePath(path.begin(), path.end() - 1), catalog);
    const RuleNode& last = *path.back();
    if (last.kind == RuleNodeKind::action) {
        if (const auto index = instanceIndex(last, instanceID)) {
            scope.actionVariableGroups.append(actionGroups(last, catalog, 0, *index));
        }
    }
    return titled(std::move(scope));
}

std::optional<RuleVariableScope> RuleVariableScope::forInstance(const QUuid& instanceID,
                                                                RuleNodeKind expectedKind,
                                                                const RuleNode& root,
                                                                const RuleComponentCatalog& catalog) {
    const auto path = instancePath(instanceID, root);
    if (!path || path->back()->kind != expectedKind) {
        return std::nullopt;
    }
    return scopeAlongPath(*path, instanceID, catalog);
}

UuidHash<RuleVariableScope> RuleVariableScope::scopesByInstance(const RuleNode& root, const QUuid& nodeID,
                                                                const RuleComponentCatalog& catalog) {
    UuidHash<RuleVariableScope> scopes;
    const auto path = nodePath(nodeID, root);
    if (!path || path->back()->kind != RuleNodeKind::action) {
        return scopes;
    }
    RuleVariableScope collected = collectGroups(NodePath(path->begin(), path->end() - 1), catalog);
    const RuleNode& node = *path->back();
    for (std::size_t i = 0; i < node.instances.size(); ++i) {
        scopes.insert(node.instances[i].id, titled(collected));
        collected.actionVariableGroups.append(actionGroups(node, catalog, i, i + 1));
    }
    return scopes;
}

std::optional<RuleScopedVariable> RuleVariableScope::conditionVariable(const RuleComponentInstance& condition,
                                                                       const RuleNode& root,
                                                                       const RuleComponentCatalog& catalog) {
    const auto reference = variableReferenceFromConditionInstance(condition);
    if (!reference) {
        return std::nullopt;
    }
    const auto scope = forInstance(condition.id, RuleNodeKind::condition, root, catalog);
    return scope ? scope->scopedVariable(*reference) : std::nullopt;
}

std::optional<RuleScopedVariable>
RuleVariableScope::scopedVariable(const RuleVariableReference& reference) const {
    for (const RuleAvailableVariable& variable : commonVariables) {
        if (variable.reference == reference) {
            return RuleScopedVariable{variable, std::nullopt};
        }
    }
    for (const RuleTriggerVariableGroup& group : triggerVariableGroups) {
        for (const RuleAvailableVariable& variable : group.variables) {
            if (variable.reference == reference) {
                return RuleScopedVariable{variable, group.title};
            }
        }
    }
    for (const RuleActionVariableGroup& group : actionVariableGroups) {
        for (const RuleAvailableVariable& variable : group.variables) {
            if (variable.reference == reference) {
                return RuleScopedVariable{variable, group.title};
            }
        }
    }
    return std::nullopt;
}

std::optional<RuleAvailableVariable>
RuleVariableScope::availableVariable(const RuleVariableReference& reference) const {
    auto scoped = scopedVariable(reference);
    return scoped ? std::optional(std::move(scoped->variable)) : std::nullopt;
}

QList<RuleAvailableVariable> RuleVariableScope::allVariables() const {
    QList<RuleAvailableVariable> variables = commonVariables;
    for (const RuleTriggerVariableGroup& group : triggerVariableGroups) {
        variables.append(group.variables);
    }
    for (const RuleActionVariableGroup& group : actionVariableGroups) {
        variables.append(group.variables);
    }
    return variables;
}

std::optional<QString> RuleVariableScope::availabilityHelp(const RuleVariableReference& reference) const {
    if (reference.source != Source::trigger || !reference.producerInstanceID) {
        return std::nullopt;
    }
    for (const RuleTriggerVariableGroup& group : triggerVariableGroups) {
        if (group.producerInstanceID != *reference.producerInstanceID) {
            continue;
        }
        if (group.producerNodeInstanceCount <= 1) {
            return std::nullopt;
        }
        const auto variable = availableVariable(reference);
        if (!variable) {
            return std::nullopt;
        }
        return localizedAppStringWithBoldArguments(
            u"variable.runtime-availability.trigger"_s,
            u"{variable} is only available when the {producer} trigger runs. Otherwise, it returns an empty value."_s,
            {{u"variable"_s, variable->title}, {u"producer"_s, variable->producerTitle}});
    }
    return std::nullopt;
}

QList<RuleTriggerVariableGroup>
RuleVariableScope::titledTriggerGroups(QList<RuleTriggerVariableGroup> groups) {
    return numbered(std::move(groups), numberRepeatedTriggerTitles);
}

QList<RuleActionVariableGroup> RuleVariableScope::titledActionGroups(QList<RuleActionVariableGroup> groups) {
    return numbered(std::move(groups), numberRepeatedActionTitles);
}

} // namespace mivo
