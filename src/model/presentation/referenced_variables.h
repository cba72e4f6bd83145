#pragma once

#include "model/conditions/rule_condition_expression.h"
#include "model/definitions/rule_component_definition.h"
#include "model/variables/rule_variable_reference.h"

#include <QList>

namespace mivo {

struct RuleVariableScope;

/// The variable references one parameter's value holds, decided by the parameter's schema
/// display (a window target's window variable, a text composition's variable fragments, a
/// number taken from a variable...). Each reference once, in the order first found. An absent
/// value is read as null. The flat condition keys of conditions and waits are not parameter
/// values and are not found here.
QList<RuleVariableReference> referencedVariables(const RuleComponentValue* value,
                                                 const RuleParameterDefinition& parameter);

/// The permissions a component needs for its values, without a scope: the definition's own,
/// then those of a common variable a wait-until waits on or a window capture captures, and
/// Accessibility for a hot-key trigger on Command-Tab or Command-Shift-Tab. Each once.
QList<RuleSystemPermissionRequirement> configuredPermissions(const RuleComponentDefinition& definition,
                                                             const RuleValueLookup& values);
QList<RuleSystemPermissionRequirement> configuredPermissions(const RuleComponentDefinition& definition,
                                                             const RuleComponentValue::Dictionary& values);

/// `configuredPermissions` plus the permissions of every variable the parameters reference that
/// the scope holds, in parameter order. Without a scope, `configuredPermissions` alone.
QList<RuleSystemPermissionRequirement> variableRequiredPermissions(const RuleVariableScope* scope,
                                                                   const RuleComponentDefinition& definition,
                                                                   const RuleValueLookup& values);
QList<RuleSystemPermissionRequirement>
variableRequiredPermissions(const RuleVariableScope* scope, const RuleComponentDefinition& definition,
                            const RuleComponentValue::Dictionary& values);

} // namespace mivo
