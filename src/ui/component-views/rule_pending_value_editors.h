#pragma once

#include "model/definitions/rule_parameter_definition.h"
#include "model/scope/rule_variable_scope.h"
#include "ui/value-editing/rule_component_value_projections.h"

#include <QWidget>

namespace mivo {

// The composite editors the special action editors embed (text compositions, numbers that may
// come from a variable, image sources) are built with the composite value editors. Until those
// are in, each place shows an inert capsule titled like the control it stands for, and reads and
// writes nothing. One function per editor, so each is swapped in at one place.

/// A text made of custom-text and variable fragments, edited through `value`.
QWidget* makeTextCompositionEditor(const RuleValueBinding& value, const RuleVariableScope& scope,
                                   const QString& placeholder);
/// A number or a number variable.
QWidget* makeNumericEditor(const RuleValueBinding& value, const RuleVariableScope& scope,
                           const QString& title);
/// The controls of an image source after `leadText`.
QList<QWidget*> makeImageSourceControls(const RuleParameterDefinition& parameter,
                                        const RuleValueBinding& value, const RuleVariableScope& scope,
                                        const QString& leadText);

/// The parameter that stands for an image value inside a special editor: `id`, titled "Image",
/// a required dictionary of the shared image-source schema.
RuleParameterDefinition imageValueParameter(const QString& id);

} // namespace mivo
