#pragma once

#include "model/definitions/rule_parameter_definition.h"
#include "model/presentation/rule_variable_scope.h"
#include "ui/value_editing/rule_component_value_projections.h"
#include "ui/value_editing/rule_inline_part_slot.h"

#include <QWidget>

namespace mivo {

// The value editors the special action editors embed in their sentences, each over a binding of
// the value it edits. Every editor hands back how to give it a fresh binding after the instance
// changed; a control whose service is missing is drawn inert by the editor itself.

/// A text made of custom-text and variable fragments, at least one, each text titled
/// `placeholder`.
RuleInlineValueEditorWidget makeTextCompositionEditor(const RuleValueBinding& value,
                                                      const RuleVariableScope& scope,
                                                      const QString& placeholder,
                                                      const RuleInlineControlServices& services);
/// A number or a number variable, both forms titled `title`.
RuleInlineValueEditorWidget makeNumericEditor(const RuleValueBinding& value, const RuleVariableScope& scope,
                                              const QString& title,
                                              const RuleInlineControlServices& services);

/// Holds an editor that wraps its own items (a text composition) as one piece of a sentence: it
/// is measured by its one-row size, and asked for its height at a width only when the sentence
/// has less room. (A wrapping layout's minimum is its narrowest stacking; taken as the piece's
/// size it would make the sentence's row that tall.)
class RuleWrappingSentencePiece final : public QWidget {
    Q_OBJECT
public:
    explicit RuleWrappingSentencePiece(QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_content;
};

/// The parameter that stands for an image value inside a special editor: `id`, titled "Image",
/// a required dictionary of the shared image-source schema.
RuleParameterDefinition imageValueParameter(const QString& id);

/// The controls of an image source inside a special editor's sentence: for a folder source
/// `leadText`, the selection, the folder and its filters; for any other source the source
/// control alone. Every control edits `value`; the picker state of an application control is not
/// shared with the host.
class RuleImageValueControls {
public:
    RuleImageValueControls(RuleInstanceBinding instance, QString componentTitle, QString parameterID,
                           RuleValueBinding value, RuleVariableScope scope, QString leadText,
                           RuleInlineControlServices services);

    /// The controls in sentence order; the caller adds them to its flow and owns them.
    QList<QWidget*> widgets() const;
    const QList<RuleInlinePartSlot>& partSlots() const { return m_slots; }
    /// Hands every control its fresh bindings. False when the value now asks for other controls
    /// (another source): the caller builds the sentence anew.
    bool refresh() const;

private:
    RuleComponentEditorPresentationContext context() const;
    QList<RuleComponentInlineEditorPart> parts(const RuleComponentEditorPresentationContext& context) const;

    RuleInstanceBinding m_instance;
    QString m_componentTitle;
    RuleParameterDefinition m_parameter;
    RuleValueBinding m_value;
    RuleVariableScope m_scope;
    QString m_leadText;
    RuleInlineControlServices m_services;
    QList<RuleInlinePartSlot> m_slots;
};

} // namespace mivo
