#pragma once

#include "model/definitions/rule_parameter_definition.h"

namespace mivo {

// Whether a parameter is required for given configuration values, and whether the value
// stored for it counts as configured. The validators, the sentences and the editors ask both
// to decide whether an instance is complete. Pure, except that an application chosen for
// URLs by its path is looked for on disk, and a script file is checked.

/// The bundle identifier of the application value that stands for "the system's default
/// application" in an opening parameter (the open-URL action's "openWith"); any other
/// application value names the one to use.
inline QString openURLDefaultApplicationBundleIdentifier() {
    return QStringLiteral("mivo.action.open-url.default");
}

/// The parameter that picks a keyboard input source. Its options are the sources listed when
/// the catalogue was built, so a stored source missing there (a framework started later, another
/// machine's) still counts as a value; running it tells whether the desktop has it.
bool isInputSourceParameter(const RuleParameterDefinition& parameter);

/// The stored flag, or every `requiredWhen` entry matched by a `string` value of that key.
bool isParameterRequired(const RuleParameterDefinition& parameter,
                         const RuleComponentValue::Dictionary& values);

/// Only array parameters are constrained: a required one may not be empty, and one of
/// `single` cardinality may hold at most one item. A missing value passes.
bool satisfiesCardinality(const RuleParameterDefinition& parameter,
                          const RuleComponentValue::Dictionary& values);

/// Whether the value stored for the parameter counts as configured, by the checks of its
/// schema: options, applications, file and application sources, required dictionary members,
/// modifiers, hotkeys, targets, scripts, keyboard input, contents, compositions, images,
/// regions and window frames, else by type and range.
///
/// The input-source parameter accepts any non-blank identifier: the desktop's input methods
/// may start after the catalogue read the list, and a stored source is not lost for that.
bool hasConfiguredValue(const RuleParameterDefinition& parameter,
                        const RuleComponentValue::Dictionary& values);

/// Whether a value configures a parameter of type `type`: not empty when any type is
/// accepted; a variable-sourced number for `number`; otherwise a non-empty value of that
/// type (integers also count as numbers).
bool isConfiguredValue(RuleValueType type, bool acceptsAnyValueType, const RuleComponentValue& value);

/// Whether a value holds something: a dictionary an entry besides "source" with content, an
/// array only elements with content, anything else a value that is not empty.
bool hasContent(const RuleComponentValue& value);

} // namespace mivo
