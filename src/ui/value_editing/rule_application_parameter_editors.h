#pragma once

#include "ui/value_editing/rule_component_parameter_bindings.h"
#include "ui/value_editing/rule_inline_value_variant.h"

#include <QString>
#include <functional>
#include <optional>

namespace mivo {

/// "Any Application": the reference a trigger's "Match Any Application" entry writes.
RuleApplicationReference anyApplicationReference();
/// "Default Application": the reference an opening application's "Use Default Application"
/// entry writes.
RuleApplicationReference defaultApplicationReference();

/// What one application chip of a sentence is given, apart from its widget.
struct RuleApplicationPickerSettings {
    struct SupplementaryAction {
        QString title;
        RuleApplicationReference reference;
    };

    /// Instance id, parameter id and, for a list item, its index, joined by ":".
    QString pickerID;
    QString selectionTitle;
    ValueBinding<std::optional<QString>> pickerParameterID;
    ValueBinding<std::optional<RuleApplicationReference>> selection;
    std::optional<SupplementaryAction> supplementaryAction;
    bool showsRecents = true;
    RuleApplicationPickerMode mode = RuleApplicationPickerMode::application;
    /// A list item's remove action, while the list holds more than its minimum.
    std::function<void()> remove;
    bool showsChevron = true;
};

/// The chip of a single application parameter (`appPicker`, `urlApplicationPicker`).
RuleApplicationPickerSettings applicationValueEditor(const RuleParameterDefinition& parameter,
                                                     const RuleComponentEditorPresentationContext& context);
/// The chip of item `index` of a list-valued application parameter. Clearing it keeps the item
/// as an empty reference.
RuleApplicationPickerSettings
applicationListItemEditor(const RuleParameterDefinition& parameter, int index,
                          const RuleComponentEditorPresentationContext& context);

/// The add button of a list: titled with the parameter while no item shows, else an icon.
struct RuleInlineAddButtonSettings {
    std::optional<QString> title;
    std::function<void()> action;
};
RuleInlineAddButtonSettings applicationListAddButton(const RuleParameterDefinition& parameter,
                                                     const RuleComponentEditorPresentationContext& context);

} // namespace mivo
