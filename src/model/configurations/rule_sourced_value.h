#pragma once

#include "model/document/rule_component_value.h"
#include "model/variables/rule_variable_reference.h"

#include <optional>

namespace mivo {

// A parameter that takes a number or a variable holds a plain number or integer,
// {"source": "number", "number": n} or {"source": "variable", "variable": {reference keys}}.
// "source" is compared exactly; other keys are ignored.

/// The reference of a {"source": "variable"} value; none for anything else or an unreadable
/// reference.
std::optional<RuleVariableReference> sourcedVariableReference(const RuleComponentValue& value);

/// A plain number or integer, or the number of a {"source": "number"} value; none otherwise.
std::optional<double> sourcedNumber(const RuleComponentValue& value);

/// The value an editor stores when the user picks a variable.
RuleComponentValue sourcedComponentValueForEditor(const RuleVariableReference& reference);

} // namespace mivo
