#pragma once

#include "model/definitions/rule_parameter_definition.h"
#include "ui/controls/text/rule_text_undo_grouping.h"
#include "ui/value_editing/rule_component_parameter_bindings.h"

#include <optional>

namespace mivo {

/// Bindings from a condition instance (its variable keys, "operator" and "operand" stored flat
/// among the values) to one parameter each. Choosing an operator keeps the operand in step: an
/// operator that tests no value removes it, one that compares gets `operandDefault` when no
/// operand is stored. Every other parameter is bound plainly.
///
/// Each write is one user action: its writes of the instance run in one call of `undoGrouping`
/// under a key of their own, so an operator change and the operand it brings undo together.
struct RuleConditionParameterBindings {
    RuleInstanceBinding instance;
    /// None adds no operand.
    std::optional<RuleComponentValue> operandDefault;
    RuleTextUndoGroupingAction undoGrouping;

    /// Reads the stored value (a stored `null` counts as none), else the parameter's default,
    /// else `null`. Writes store the value as given, `null` included.
    RuleValueBinding binding(const RuleParameterDefinition& parameter) const;
};

/// A key no earlier undo grouping used, so that the grouping never merges two user actions.
QString freshUndoGroupingKey(const QString& prefix);

} // namespace mivo
