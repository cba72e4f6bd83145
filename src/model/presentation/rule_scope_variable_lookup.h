#pragma once

#include "model/presentation/rule_variable_lookup.h"
#include "model/presentation/rule_variable_scope.h"

namespace mivo {

/// The renderers' view of the variables one component instance sees at its place in a rule.
/// Holds its own copy of the scope, so it stays valid however the scope was obtained.
class RuleScopeVariableLookup final : public RuleVariableLookup {
public:
    explicit RuleScopeVariableLookup(RuleVariableScope scope)
        : m_scope(std::move(scope)) {}

    std::optional<RuleLookedUpVariable> scopedVariable(const RuleVariableReference& reference) const override;
    std::optional<QString> triggerAvailabilityHelp(const RuleVariableReference& reference) const override;
    QString localizedVariableTitle(const RuleVariableReference& reference) const override;
    const RuleVariableScope* variableScope() const override { return &m_scope; }

private:
    RuleVariableScope m_scope;
};

} // namespace mivo
