#pragma once

#include "model/definitions/rule_variable_definition.h"
#include "model/document/rule_component_instance.h"
#include "model/document/rule_component_key.h"
#include "model/variables/rule_variable_reference.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <optional>
#include <unordered_map>

namespace mivo {

/// Output variable lists by component key.
using RuleOutputVariablesByKey = std::unordered_map<RuleComponentKey, QList<RuleVariableDefinition>>;

/// The catalogue outputs of the 41 actions that publish values, each list in its fixed order.
/// Keys are "action." + the action's output prefix + "." + the output name; the prefix is
/// fixed per action, not derived from the component key. Built once; read from any thread.
const RuleOutputVariablesByKey& actionOutputVariablesByKey();

/// The catalogue outputs of one action; empty for an action without any (and for the custom
/// variable action, whose one output is built per instance).
const QList<RuleVariableDefinition>& actionOutputVariables(const RuleComponentKey& key);

/// ActionKeys::customVariablePrefix + the instance id as lower-case hyphenated text + ".value":
/// the key of a set-custom-variable instance's variable. The rule copy builds the keys of copied
/// instances with this same function, so references follow their producer exactly.
QString customVariableKey(const QUuid& instanceID);

/// The one variable a set-custom-variable instance publishes: present only when its "name" is
/// a string that is not blank and its "type" is one of the value type raw values, matched
/// exactly. The title keeps the name as stored.
std::optional<RuleVariableDefinition> customVariableDefinition(const RuleComponentInstance& instance);

/// The variables an instance produces for a source: the common variables for `common`, the
/// trigger outputs of its key for `trigger`, and for `action` its custom variable or else the
/// catalogue outputs of its key. Empty when there are none.
QList<RuleVariableDefinition> outputVariableDefinitions(const RuleComponentInstance& instance,
                                                        RuleVariableReference::Source source);

/// Every built-in variable definition by key: the common variables and every trigger and action
/// output. Custom variables are not in it. Built once; read from any thread.
const std::unordered_map<QString, RuleVariableDefinition>& allVariableDefinitionsByKey();

} // namespace mivo
