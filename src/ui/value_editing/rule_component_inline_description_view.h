#pragma once

#include "ui/value_editing/rule_component_inline_description.h"
#include "ui/value_editing/rule_inline_part_widgets.h"

#include <QList>
#include <QWidget>

class QLabel;

namespace mivo {

class RuleComponentInlineFlow;

/// One component instance as an editable sentence: its words, and each parameter in place as
/// the controls of its parts, flowing like text. A sentence without editable parts is one
/// wrapping plain text.
///
/// Keeps no value: every edit goes through the bindings into the instance the caller holds, and
/// the sentence is built again from it on the next event-loop turn (or when the caller calls
/// `rebuild`). A part is known by its position: the control at position i stays, with fresh
/// bindings, while part i keeps its case and payload, so its focus and open popover survive;
/// otherwise it is replaced. Main thread only.
class RuleComponentInlineDescriptionView final : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        RuleInstanceBinding instance;
        RuleComponentPresentationDescriptor presentation;
        ValueBinding<std::optional<QString>> pickerParameterID;
        RuleVariableScope variableScope;
        RuleParameterValueBindingProvider valueBinding;
        RuleInlineParameterEditorProvider parameterEditor;
        RuleInlineControlServices services;
    };

    explicit RuleComponentInlineDescriptionView(Inputs inputs, QWidget* parent = nullptr);
    ~RuleComponentInlineDescriptionView() override;

    /// Builds the sentence from the instance as it is now.
    void rebuild();

    bool showsPlainText() const;
    QString plainText() const;
    /// The controls, in sentence order.
    const QList<RuleInlinePartSlot>& partSlots() const { return m_slots; }
    /// How many controls were made so far (kept ones are not counted again).
    int createdControlCount() const { return m_createdControls; }

protected:
    bool event(QEvent* event) override;

private:
    RuleComponentEditorPresentationContext context() const;
    void scheduleRebuild();
    void applyAnalyticsContexts();
    void applyPlainTextPalette();

    Inputs m_inputs;
    QWidget* m_flowHost = nullptr;
    RuleComponentInlineFlow* m_flow = nullptr;
    QLabel* m_plainText = nullptr;
    QList<RuleInlinePartSlot> m_slots;
    std::optional<QString> m_openPicker;
    bool m_rebuildScheduled = false;
    int m_createdControls = 0;
};

} // namespace mivo
