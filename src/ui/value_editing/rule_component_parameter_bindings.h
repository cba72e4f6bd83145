#pragma once

#include "model/configurations/rule_hotkey.h"
#include "model/definitions/rule_parameter_definition.h"
#include "model/document/rule_component_instance.h"
#include "model/presentation/rule_component_description.h"
#include "model/presentation/rule_variable_scope.h"
#include "ui/value_editing/rule_component_value_projections.h"

#include <functional>
#include <optional>

namespace mivo {

using RuleInstanceBinding = ValueBinding<RuleComponentInstance>;
/// Supplies the value binding of every parameter for callers that keep values somewhere other
/// than under the parameter's id in the instance's configuration.
using RuleParameterValueBindingProvider = std::function<RuleValueBinding(const RuleParameterDefinition&)>;

/// Bindings from an instance to the value of one parameter. Each write reads the instance, changes
/// the one entry and writes the whole instance back once.
struct RuleComponentParameterBindings {
    RuleInstanceBinding instance;

    /// The entry, else the parameter's default, else `null`. Writing `null` removes the entry.
    RuleValueBinding binding(const RuleParameterDefinition& parameter) const;
    /// The text of a `string` entry, else of a `string` default, else "". A text that is blank
    /// removes the entry unless `keepsEmptyValue`; any other is stored as typed.
    ValueBinding<QString> stringBinding(const RuleParameterDefinition& parameter, bool keepsEmptyValue) const;
    /// A specified `application` entry, else none (the default is not consulted). None removes
    /// the entry.
    ValueBinding<std::optional<RuleApplicationReference>>
    applicationBinding(const RuleParameterDefinition& parameter) const;
    /// The hotkey of a `string` entry with command, option or control, else none (the default is
    /// not consulted). None removes the entry.
    ValueBinding<std::optional<RuleHotkey>> hotkeyBinding(const RuleParameterDefinition& parameter) const;
};

/// What a component's sentence hands to each of its inline editors. Editors get every value
/// binding through it and never touch the instance's configuration themselves.
struct RuleComponentEditorPresentationContext {
    RuleInstanceBinding instance;
    RuleComponentPresentationDescriptor presentation;
    /// The identifier of the application picker of this sentence whose popover is open.
    ValueBinding<std::optional<QString>> pickerParameterID;
    RuleVariableScope variableScope;
    /// When set, replaces the instance-based value binding of every parameter.
    RuleParameterValueBindingProvider valueBinding;

    RuleValueBinding binding(const RuleParameterDefinition& parameter) const;
    /// With a provider: the text of a `string` value, writing a `string` (empty included);
    /// `keepsEmptyValue` and the default play no part.
    ValueBinding<QString> stringBinding(const RuleParameterDefinition& parameter, bool keepsEmptyValue) const;
    /// With a provider: writing none stores `null`.
    ValueBinding<std::optional<RuleHotkey>> hotkeyBinding(const RuleParameterDefinition& parameter) const;
    /// With a provider: a specified `application`, else none; none is written as `null`.
    ValueBinding<std::optional<RuleApplicationReference>>
    applicationBinding(const RuleParameterDefinition& parameter) const;

private:
    RuleComponentParameterBindings parameterBindings() const { return {instance}; }
};

} // namespace mivo
