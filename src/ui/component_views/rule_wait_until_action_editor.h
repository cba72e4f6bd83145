#pragma once

#include "ui/component_views/rule_special_action_editors.h"
#include "ui/value_editing/rule_component_inline_description_view.h"

#include <QPointer>

namespace mivo {

/// The bindings and derived values of the wait-until action's editor. It waits on common
/// variables only: the condition is stored flat among the values next to "timeoutDuration" and
/// "timeoutUnit", edited through the condition bindings; choosing a variable rewrites the
/// condition for it, clearing it removes the condition's six keys. Each choice is one write
/// group (`undoGrouping`) under a key of its own.
struct RuleWaitUntilEditing {
    RuleInstanceBinding instance;
    /// The host's scope.
    RuleVariableScope variableScope;
    const Clock* clock = nullptr;
    RuleTextUndoGroupingAction undoGrouping;

    /// The host's common variables without "common.trigger-name"; no trigger or action groups.
    RuleVariableScope waitVariableScope() const;
    /// The stored variable; choosing one the wait scope holds selects it, anything else (none
    /// included) clears the condition.
    RuleVariableSelection variableSelection() const;
    /// The condition binding of a parameter, with the operand default of the stored variable
    /// when the wait scope holds it.
    RuleValueBinding conditionValueBinding(const RuleParameterDefinition& parameter) const;
    /// Removes "variableSource", "variableKey", "producerNodeID", "producerInstanceID",
    /// "operator" and "operand", each in a write of its own.
    void clearCondition() const;
};

/// The wait-until action's symbol: its picker group's, else "arrow.up.right".
QString waitUntilIconName(const RuleComponentCatalog& catalog);

/// The wait-until action's card: "Wait Until", the sentence of its condition and time-out with
/// the variable chosen from the waitable common variables, and the permissions the variable needs.
class RuleWaitUntilActionEditor final : public QWidget, public RuleInstanceEditorContent {
    Q_OBJECT
public:
    explicit RuleWaitUntilActionEditor(RuleSpecialActionEditorInputs inputs, QWidget* parent = nullptr);

    QWidget* widget() override { return this; }
    void refresh() override;

    RuleWaitUntilEditing editing() const;
    RuleComponentInstanceItemView* card() const { return m_card; }
    RuleComponentInlineDescriptionView* sentence() const { return m_sentence; }
    const RuleComponentPresentationDescriptor& descriptor() const { return m_descriptor; }

private:
    void rebuildSentence();

    RuleSpecialActionEditorInputs m_inputs;
    RuleComponentInstanceItemView* m_card;
    QPointer<RuleComponentInlineDescriptionView> m_sentence;
    RuleComponentPresentationDescriptor m_descriptor;
};

} // namespace mivo
