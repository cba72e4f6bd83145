#include "model/presentation/rule_scope_variable_lookup.h"

#include "model/catalog/variable_resolution.h"

namespace mivo {

std::optional<RuleLookedUpVariable>
RuleScopeVariableLookup::scopedVariable(const RuleVariableReference& reference) const {
    const auto found = m_scope.availableVariable(reference);
    if (!found) {
        return std::nullopt;
    }
    return RuleLookedUpVariable{found->title, found->schema};
}

std::optional<QString>
RuleScopeVariableLookup::triggerAvailabilityHelp(const RuleVariableReference& reference) const {
    // The scope's own note, so a window target and a text token of one node say the same.
    return m_scope.availabilityHelp(reference);
}

QString RuleScopeVariableLookup::localizedVariableTitle(const RuleVariableReference& reference) const {
    return mivo::localizedVariableTitle(reference);
}

} // namespace mivo
