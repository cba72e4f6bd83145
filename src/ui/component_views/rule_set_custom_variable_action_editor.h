#pragma once

#include "model/catalog/variable_scripting_actions.h"
#include "ui/component_views/rule_special_action_editors.h"
#include "ui/component_views/rule_special_value_editors.h"

namespace mivo {

class RuleInlineEnumPicker;
class RuleInlineTypedStringField;

/// The bindings of the set-custom-variable action's editor: the "name" as typed, the "type"
/// (a missing or unknown one counts as "text") and the "payload" entry of the "value"
/// dictionary. Choosing another type stores it and resets the payload (false for a Boolean,
/// `null` otherwise) in one write group under a key of its own; choosing the shown type or an
/// unknown one changes nothing.
struct RuleSetCustomVariableEditing {
    RuleInstanceBinding instance;
    RuleTextUndoGroupingAction undoGrouping;

    ValueBinding<QString> nameBinding() const;
    ValueBinding<QString> typeBinding() const;
    /// "value"'s "payload", `null` when missing; writing keeps the dictionary's other entries.
    RuleValueBinding payloadBinding() const;
    SetCustomVariableRuntimeConfiguration currentType() const;
    /// The closed type control's text: the sentence title of the current type ("text", …).
    QString typeTitle() const;
};

/// The title of the definition's "name" parameter, "" when it has none.
QString customVariableNamePlaceholder(const RuleComponentDefinition& definition);
/// The title of the definition's "value" parameter ("Value to Store"): the text value's
/// placeholder, the words the node's card shows for a value not yet given.
QString customVariableValuePlaceholder(const RuleComponentDefinition& definition);

/// The set-custom-variable action's card: the summary's sentence with the name field, the type
/// menu and the value's control for the type in the summary's places ("Set", the name, "to",
/// the value, "as", the type), and the permissions its variables need.
class RuleSetCustomVariableActionEditor final : public QWidget, public RuleInstanceEditorContent {
    Q_OBJECT
public:
    explicit RuleSetCustomVariableActionEditor(RuleSpecialActionEditorInputs inputs,
                                               QWidget* parent = nullptr);

    QWidget* widget() override { return this; }
    void refresh() override;

    RuleSetCustomVariableEditing editing() const;
    RuleComponentInstanceItemView* card() const { return m_card; }
    RuleInlineTypedStringField* nameField() const { return m_name; }
    RuleInlineEnumPicker* typePicker() const { return m_type; }
    /// The value's control.
    QWidget* valueEditor() const { return m_value; }
    /// The image source's controls while the type is an image, else nullptr (the last of them
    /// is `valueEditor`).
    const RuleImageValueControls* imageControls() const { return m_image.get(); }
    SetCustomVariableRuntimeConfiguration shownType() const { return m_shownType; }

private:
    void rebuild();

    RuleSpecialActionEditorInputs m_inputs;
    RuleComponentInstanceItemView* m_card;
    RuleInlineTypedStringField* m_name = nullptr;
    RuleInlineEnumPicker* m_type = nullptr;
    QWidget* m_value = nullptr;
    std::function<void()> m_refreshValue;
    std::unique_ptr<RuleImageValueControls> m_image;
    SetCustomVariableRuntimeConfiguration m_shownType = SetCustomVariableRuntimeConfiguration::text;
    QList<RuleSystemPermissionRequirement> m_requirements;
};

} // namespace mivo
