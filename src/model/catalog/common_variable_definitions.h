#pragma once

#include "model/definitions/rule_variable_definition.h"

#include <QList>

namespace mivo {

/// The 39 common variables: the present state of the desktop that every rule can read at any
/// node, in the picker's order. Keys are "common." + a hyphenated name. Built once; read from
/// any thread.
const QList<RuleVariableDefinition>& commonVariableDefinitions();

/// The common variables a wait-until action can wait on, in the same order: those used as
/// reusable values whose schema has an operator, except "common.trigger-name".
const QList<RuleVariableDefinition>& waitUntilCommonVariableDefinitions();

/// The first common variable with that key, or nullptr.
const RuleVariableDefinition* commonVariableDefinition(const QString& key);

} // namespace mivo
