#pragma once

#include "model/definitions/rule_parameter_definition.h"

#include <QList>

namespace mivo {

/// The six parameters that hold one variable condition flat in a configuration: the variable
/// reference ("variableSource", "variableKey", "producerNodeID", "producerInstanceID"), the
/// operator's raw value and the operand. The producer ids are required for trigger and action
/// variables, the operand for every operator that compares with one. Built once, on first use;
/// the operand's title is in the language in effect then.
const QList<RuleParameterDefinition>& conditionParameterDefinitions();

/// The parameters of ActionKeys::controlWaitUntil: the condition parameters followed by
/// "timeoutDuration" and "timeoutUnit". Built once, on first use.
const QList<RuleParameterDefinition>& waitUntilParameterDefinitions();

} // namespace mivo
