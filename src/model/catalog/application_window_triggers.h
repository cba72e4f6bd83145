#pragma once

#include "model/definitions/rule_parameter_definition.h"

namespace mivo {

/// The application a trigger is narrowed to: required, no default (a new instance stays
/// incomplete until one is chosen). Each trigger that uses it gets its own equal copy.
RuleParameterDefinition triggerApplicationParameter();

} // namespace mivo
