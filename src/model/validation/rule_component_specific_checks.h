#pragma once

#include "model/definitions/rule_component_definition.h"
#include "model/scope/rule_variable_scope.h"

#include <QString>
#include <optional>

namespace mivo {

/// The checks that follow the parameter values of an instance: variables bound to numbers,
/// the set-custom-variable and wait-until actions, capture and point targets, image sources,
/// shown content, file resources and text compositions, in that order; the first message.
/// `scope` is the instance scope (absent when no value refers to a variable);
/// `scopeWasSupplied` says whether the caller gave it: the name and stored-variable checks of
/// the set-custom-variable action are the editor's and the canvas's, not the rule validation's.
std::optional<QString> componentSpecificMessage(const RuleComponentInstance& instance,
                                                const RuleComponentDefinition& definition,
                                                const std::optional<RuleVariableScope>& scope,
                                                bool scopeWasSupplied);

} // namespace mivo
