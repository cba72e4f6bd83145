#pragma once

#include "model/schema/rule_value_schema.h"
#include "model/variables/rule_variable_reference.h"

#include <QString>
#include <functional>
#include <optional>

namespace mivo {

struct RuleVariableScope;

/// A variable as the renderers see it once found in the scope of a node.
struct RuleLookedUpVariable {
    QString title;
    RuleValueSchema schema{RuleValueType::string};
};

/// What the sentence renderers ask of the variable scope of the node being described. The
/// variable scope implements it; renderers only read, and may be called on any thread, so an
/// implementation must not change while a render runs.
class RuleVariableLookup {
public:
    virtual ~RuleVariableLookup() = default;
    /// The variable the reference names, when the node can see it.
    virtual std::optional<RuleLookedUpVariable>
    scopedVariable(const RuleVariableReference& reference) const = 0;
    /// Set only for a trigger variable whose trigger node holds several triggers: when the
    /// variable has a value.
    virtual std::optional<QString> triggerAvailabilityHelp(const RuleVariableReference& reference) const = 0;
    /// The catalogue's title of the referenced variable, for references the scope lacks.
    virtual QString localizedVariableTitle(const RuleVariableReference& reference) const = 0;
    /// The scope behind the lookup, when there is one. Window targets are resolved against it
    /// (a common window variable counts even where the scope lists no common variables); a
    /// lookup without one resolves them against the empty scope.
    virtual const RuleVariableScope* variableScope() const { return nullptr; }
};

/// Gives the info help of a variable tag for the variable found in the scope.
using RuleVariableInfoHelpProvider = std::function<std::optional<QString>(const RuleLookedUpVariable&)>;

} // namespace mivo
