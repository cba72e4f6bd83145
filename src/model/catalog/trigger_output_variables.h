#pragma once

#include "model/catalog/action_output_variables.h"

namespace mivo {

/// The outputs of the 38 triggers that have an entry (three of them empty lists), each keyed by
/// the trigger's component key + "." + the payload name the provider uses ("appName"), in the
/// order offered. Only current keys are in the map. Built once; read from any thread.
const RuleOutputVariablesByKey& triggerOutputVariablesByKey();

/// The outputs of one trigger; empty for a trigger without an entry.
const QList<RuleVariableDefinition>& triggerOutputVariables(const RuleComponentKey& key);

/// The list with every key qualified by `componentKey` + ".": a key that already begins with
/// that prefix is kept; every other field is copied.
QList<RuleVariableDefinition> prefixedOutputVariables(const QList<RuleVariableDefinition>& definitions,
                                                      const QString& componentKey);

} // namespace mivo
