#pragma once

#include "model/configurations/rule_window_target.h"
#include "model/presentation/rule_available_variable.h"
#include "ui/controls/rule_inline_enum_picker.h"
#include "ui/value_editing/rule_component_parameter_bindings.h"

namespace mivo {

/// The window a window action works on: the source menu ("the specified application", "all
/// applications", "the specified window"), then the application or the window variable, and
/// for an application which of its windows. Every change decodes the stored target, replaces
/// one field and writes the whole target back.
struct RuleWindowTargetInlineEditor {
    RuleValueSchema schema;
    RuleValueBinding value;
    RuleVariableScope scope;
    ValueBinding<std::optional<QString>> pickerParameterID;
    QString pickerID;
    /// Only the last used window of an application can be chosen.
    bool restrictsToLastUsedWindow = false;
    QString componentKey;

    /// The editor of a `windowTarget` parameter in a component's sentence; the set-full-screen
    /// action only takes the last used window.
    static RuleWindowTargetInlineEditor of(const RuleParameterDefinition& parameter,
                                           const RuleComponentEditorPresentationContext& context);

    RuleWindowTarget target() const { return RuleWindowTarget::fromComponentValue(value.get()); }

    /// The source options of the schema; "All Applications" only while it is the source.
    RuleInlineEnumPickerConfiguration sourcePicker() const;
    ValueBinding<QString> source() const;
    /// The chosen application's name, else "Application".
    QString applicationTitle() const;
    ValueBinding<std::optional<RuleApplicationReference>> application() const;
    ValueBinding<std::optional<RuleVariableReference>> variable() const;
    /// A window variable, not the focused window for the activate action.
    bool supportsVariable(const RuleAvailableVariable& variable) const;
    /// Shown only for an application source.
    std::optional<RuleInlineEnumPickerConfiguration> scopePicker() const;
    ValueBinding<QString> scopeSelection() const;
    /// Rewrites an application's all-windows scope to the last used window where only that
    /// can be chosen; writes nothing otherwise.
    void normalizeScope() const;

private:
    void write(const RuleWindowTarget& target) const { value.set(target.componentValue()); }
};

} // namespace mivo
