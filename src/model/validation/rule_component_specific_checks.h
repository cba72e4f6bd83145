#pragma once

#include "model/definitions/rule_component_definition.h"
#include "model/presentation/rule_variable_scope.h"

#include <QString>
#include <optional>

namespace mivo {

/// The checks that follow the parameter values of an instance: variables bound to numbers,
/// the set-custom-variable and wait-until actions, capture and point targets, image sources,
/// shown content, file resources and text compositions, in that order; the first message.
/// `scope` is the instance scope (absent when no value refers to a variable);
/// `scopeWasSupplied` says whether the caller gave it: the name and stored-variable checks of
/// the set-custom-variable action are the editor's and the canvas's, not the rule validation's.
/// The wait-until action's message for a timeout that is there but is not a whole number from
/// 1 to 86,400; the parameter checks give it too, since the timeout's range test runs first.
QString waitUntilTimeoutRangeMessage();
/// Whether `parameterID` of the component `componentKey` is the wait-until timeout.
bool isWaitUntilTimeout(const QString& componentKey, const QString& parameterID);

std::optional<QString> componentSpecificMessage(const RuleComponentInstance& instance,
                                                const RuleComponentDefinition& definition,
                                                const std::optional<RuleVariableScope>& scope,
                                                bool scopeWasSupplied);

} // namespace mivo
