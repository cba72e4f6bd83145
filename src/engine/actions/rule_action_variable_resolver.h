#pragma once

#include "engine/actions/rule_action_handler.h"
#include "model/presentation/rule_variable_scope.h"
#include "platform/uuid_key.h"

#include <QHash>
#include <QSet>
#include <optional>

namespace mivo {

/// Answers, for the running action, whether a variable is available to it and what its value
/// is now. A variable is available when it lies in the action's scope and, for trigger and
/// action outputs, when its producer sits in the rule in the node the reference names.
/// A plain value, built per step.
class RuleActionVariableResolver final {
public:
    struct Producer {
        QUuid nodeID;
        RuleNodeKind nodeKind = RuleNodeKind::action;
        RuleComponentInstance instance;
    };

    /// The resolver of the context's action for `references` (only their producers are
    /// collected); none when the action is not an instance of an action node of the rule.
    static std::optional<RuleActionVariableResolver> make(RuleActionContext context,
                                                          const QSet<RuleVariableReference>& references);

    /// A resolver over a scope the caller computed (replays and tests).
    static RuleActionVariableResolver withScope(RuleActionContext context, RuleVariableScope scope,
                                                const QSet<RuleVariableReference>& references);

    const RuleActionContext& context() const { return m_context; }
    const RuleVariableScope& scope() const { return m_scope; }

    /// The producer the reference names, when it sits in the named node of the kind its
    /// source implies.
    const Producer* producer(const RuleVariableReference& reference) const;
    /// The variable as the scope offers it; a trigger or action output only with its producer.
    std::optional<RuleAvailableVariable> availableVariable(const RuleVariableReference& reference) const;
    /// The variable's current value, or none: common variables from the context's resolver,
    /// trigger outputs from the event only when the reference's producer fired it, action
    /// outputs from the run's output store.
    QCoro::Task<std::optional<RuleComponentValue>> value(RuleVariableReference reference) const;

private:
    RuleActionVariableResolver(RuleActionContext context, RuleVariableScope scope);

    std::optional<RuleComponentValue> triggerValue(const RuleVariableReference& reference,
                                                   const Producer& producer) const;

    RuleActionContext m_context;
    RuleVariableScope m_scope;
    UuidHash<Producer> m_producersByInstanceID;
};

} // namespace mivo
