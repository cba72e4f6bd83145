#pragma once

#include "ui/component_views/rule_special_action_editors.h"
#include "ui/controls/rule_inline_enum_picker.h"

class QLabel;

namespace mivo {

/// What the stop-, enable- and disable-rule actions' editor derives. The target is stored as
/// the rule's id text under "targetRuleID".
namespace RuleControlActionEditing {

/// The stored text of a string "targetRuleID", else ""; writing "" removes the key.
ValueBinding<QString> targetRuleBinding(const RuleInstanceBinding& instance);
/// The first non-blank text of the summary ("Stop", "Enable", "Disable"), else the title.
QString verbText(const RuleComponentDefinition& definition);
/// The rule's title, with " (Current)" for the edited rule.
QString ruleOptionTitle(const AutomationRule& rule, const std::optional<QUuid>& currentRuleID);
/// Every rule the sidebar lists, in its order, by id text.
QList<RuleValueMenuOption> ruleOptions(const RuleListSource& rules,
                                       const std::optional<QUuid>& currentRuleID);
/// The closed control's text: the target's option title, "Unavailable Rule" for a target that
/// names no rule, "Rule" without a target.
QString selectionTitle(const RuleListSource& rules, const std::optional<QUuid>& currentRuleID,
                       const QString& target);

} // namespace RuleControlActionEditing

/// The control-rule actions' card: the action's verb over a menu of every rule.
class RuleControlActionEditor final : public QWidget, public RuleInstanceEditorContent {
    Q_OBJECT
public:
    explicit RuleControlActionEditor(RuleSpecialActionEditorInputs inputs, QWidget* parent = nullptr);

    QWidget* widget() override { return this; }
    void refresh() override;

    RuleComponentInstanceItemView* card() const { return m_card; }
    QLabel* verbLabel() const { return m_verb; }
    RuleInlineEnumPicker* rulePicker() const { return m_picker; }

private:
    RuleInlineEnumPickerConfiguration pickerConfiguration() const;

    RuleSpecialActionEditorInputs m_inputs;
    RuleComponentInstanceItemView* m_card;
    QLabel* m_verb;
    RuleInlineEnumPicker* m_picker;
};

} // namespace mivo
