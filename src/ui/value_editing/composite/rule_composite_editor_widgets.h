#pragma once

#include "ui/value_editing/composite/rule_numeric_value_editor.h"
#include "ui/value_editing/rule_component_value_editor.h"
#include "ui/value_editing/rule_inline_part_slot.h"
#include "ui/value_editing/rule_inline_variant_value_editor.h"

#include <QWidget>

namespace mivo {

class RuleComponentInlineFlow;

/// The numeric editor's widget: the item editor of its two forms. Its text form shows the
/// locale's text until it takes focus and the plain, editable text while it has it; the switch
/// itself writes nothing.
class RuleNumericValueEditorWidget final : public QWidget {
    Q_OBJECT
public:
    RuleNumericValueEditorWidget(RuleNumericValueEditor editor, RuleInlineControlServices services,
                                 QWidget* parent = nullptr);
    ~RuleNumericValueEditorWidget() override;

    void setEditor(RuleNumericValueEditor editor);
    RuleInlineVariantValueItemEditor* itemEditor() const { return m_item; }

private:
    void textFocusMoved(QWidget* old, QWidget* now);

    RuleNumericValueEditor m_editor;
    /// Whether the text form is being typed in, as the focus moves.
    std::shared_ptr<bool> m_textFocused = std::make_shared<bool>(false);
    std::function<bool()> m_focused;
    RuleInlineVariantValueItemEditor* m_item = nullptr;
};

/// The image resize or conversion settings as a flow of their field editors and words, rebuilt
/// when the resize mode changes.
class RuleImageSettingsEditorWidget final : public QWidget {
    Q_OBJECT
public:
    enum class Kind { conversion, resize };
    RuleImageSettingsEditorWidget(Kind kind, RuleValueBinding value, RuleVariableScope variableScope,
                                  RuleInlineControlServices services, QWidget* parent = nullptr);

    void setValue(RuleValueBinding value, RuleVariableScope variableScope);
    /// The widgets in flow order.
    const QList<QWidget*>& pieces() const { return m_pieces; }

private:
    void rebuild();

    Kind m_kind;
    RuleValueBinding m_value;
    RuleVariableScope m_variableScope;
    RuleInlineControlServices m_services;
    RuleComponentInlineFlow* m_flow;
    QList<QWidget*> m_pieces;
    QList<std::function<void()>> m_refreshes;
    bool m_showsPercentage = false;
};

// The sentence controls of the composite parts and parameters (see `compositePartMaker`). Each
// gives a slot without widget when a service its control needs is missing.

RuleInlinePartSlot makeFileResourceSlot(const RuleComponentInlineEditorPart& part,
                                        const RuleComponentEditorPresentationContext& context,
                                        const RuleInlineControlServices& services);
RuleInlinePartSlot makeOpenApplicationSlot(const RuleComponentInlineEditorPart& part,
                                           const RuleComponentEditorPresentationContext& context,
                                           const RuleInlineControlServices& services);
RuleInlinePartSlot makeScriptSourceModeSlot(const RuleComponentInlineEditorPart& part,
                                            const RuleComponentEditorPresentationContext& context,
                                            const RuleInlineControlServices& services);
RuleInlinePartSlot makeScriptSourceValueSlot(const RuleComponentInlineEditorPart& part,
                                             const RuleComponentEditorPresentationContext& context,
                                             const RuleInlineControlServices& services);
RuleInlinePartSlot makeTextCompositionItemSlot(const RuleComponentInlineEditorPart& part,
                                               const RuleComponentEditorPresentationContext& context,
                                               const RuleInlineControlServices& services);
RuleInlinePartSlot makeTextCompositionAddSlot(const RuleComponentInlineEditorPart& part,
                                              const RuleComponentEditorPresentationContext& context,
                                              const RuleInlineControlServices& services);
RuleInlinePartSlot makeKeyboardInputItemSlot(const RuleComponentInlineEditorPart& part,
                                             const RuleComponentEditorPresentationContext& context,
                                             const RuleInlineControlServices& services);
RuleInlinePartSlot makeKeyboardInputAddSlot(const RuleComponentInlineEditorPart& part,
                                            const RuleComponentEditorPresentationContext& context,
                                            const RuleInlineControlServices& services);
RuleInlinePartSlot makeNumberConditionOperatorSlot(const RuleComponentInlineEditorPart& part,
                                                   const RuleComponentEditorPresentationContext& context,
                                                   const RuleInlineControlServices& services);
RuleInlinePartSlot makeImageSourceFragmentSlot(const RuleComponentInlineEditorPart& part,
                                               const RuleComponentEditorPresentationContext& context,
                                               const RuleInlineControlServices& services);
RuleInlinePartSlot makeImageSourceParameterSlot(const RuleComponentInlineEditorPart& part,
                                                const RuleComponentEditorPresentationContext& context,
                                                const RuleInlineControlServices& services);
RuleInlinePartSlot makeNumericValueSlot(const RuleComponentInlineEditorPart& part,
                                        const RuleComponentEditorPresentationContext& context,
                                        const RuleInlineControlServices& services);
RuleInlinePartSlot makeImageConversionSlot(const RuleComponentInlineEditorPart& part,
                                           const RuleComponentEditorPresentationContext& context,
                                           const RuleInlineControlServices& services);
RuleInlinePartSlot makeImageResizeSlot(const RuleComponentInlineEditorPart& part,
                                       const RuleComponentEditorPresentationContext& context,
                                       const RuleInlineControlServices& services);

/// The whole-value editors of a text composition and a keyboard input (outside sentences).
RuleInlineValueEditorWidget makeTextCompositionValueEditor(const RuleComponentValueEditor& editor,
                                                           const RuleInlineControlServices& services);
/// A text composition that always shows at least `minimumItemCount` items (an empty value shows
/// that many empty texts, stored once typed in).
RuleInlineValueEditorWidget makeTextCompositionValueEditor(const RuleComponentValueEditor& editor,
                                                           qint64 minimumItemCount,
                                                           const RuleInlineControlServices& services);
RuleInlineValueEditorWidget makeKeyboardInputValueEditor(const RuleComponentValueEditor& editor,
                                                         const RuleInlineControlServices& services);

} // namespace mivo
