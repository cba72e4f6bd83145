#include "ui/value_editing/composite/rule_point_target_fragment_widgets.h"

#include "ui/controls/rule_inline_enum_picker.h"
#include "ui/value_editing/composite/rule_composite_editor_widgets.h"
#include "ui/value_editing/rule_inline_part_widgets.h"

#include <QHBoxLayout>

namespace mivo {

namespace {

using Context = RuleComponentEditorPresentationContext;

RulePointTargetFragmentEditor editorOf(const RuleComponentInlineEditorPart& part, const Context& context) {
    return {part.pointFragment, context.binding(*part.parameter), context.variableScope, part.parameter->id};
}

} // namespace

RuleSpatialTargetPicker pointTargetKindPicker(const RulePointTargetFragmentEditor& editor,
                                              RuleScreenPointSelectionController* pointSelection) {
    const RulePointTarget target = editor.target();
    RuleSpatialTargetPicker picker;
    picker.kind = target.kind;
    picker.screenIdentifier = target.screenIdentifier;
    picker.window = target.window;
    picker.scope = editor.scope;
    picker.isConfigured = editor.isConfigured();
    if (pointSelection) {
        picker.screenLeadingItems.append(
            spatialTargetCommandItem(QStringLiteral("Capture Position…"), [editor, pointSelection] {
                RulePointTargetFragmentEditor::capturePosition(editor, *pointSelection);
            }));
        picker.screenLeadingItems.append(FloatingContextMenuItem::sharedSeparator());
    }
    picker.selectScreen = [editor](const QString& id) {
        editor.selectScreen(id);
    };
    picker.selectWindow = [editor](const std::optional<RuleVariableReference>& window) {
        editor.selectWindow(window);
    };
    return picker;
}

RulePointTargetCoordinatesWidget::RulePointTargetCoordinatesWidget(RulePointTargetFragmentEditor editor,
                                                                   RuleInlineControlServices services,
                                                                   QWidget* parent)
    : QWidget(parent)
    , m_editor(std::move(editor))
    , m_x(new RuleNumericValueEditorWidget(m_editor.xEditor(), services))
    , m_y(new RuleNumericValueEditorWidget(m_editor.yEditor(), services))
    , m_unit(new RuleInlineEnumPicker(m_editor.unitPicker(), m_editor.unit())) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    layout->addWidget(m_x, 0, Qt::AlignVCenter);
    layout->addWidget(new RuleInlineWordLabel(QStringLiteral(",")), 0, Qt::AlignVCenter);
    layout->addWidget(m_y, 0, Qt::AlignVCenter);
    layout->addWidget(m_unit, 0, Qt::AlignVCenter);
}

void RulePointTargetCoordinatesWidget::setEditor(RulePointTargetFragmentEditor editor) {
    m_editor = std::move(editor);
    // The range follows the unit, read afresh each time.
    m_x->setEditor(m_editor.xEditor());
    m_y->setEditor(m_editor.yEditor());
    m_unit->setConfiguration(m_editor.unitPicker());
    m_unit->refresh();
}

RuleInlinePartSlot makePointTargetFragmentSlot(const RuleComponentInlineEditorPart& part,
                                               const Context& context,
                                               const RuleInlineControlServices& services) {
    if (!part.parameter) {
        return {part, nullptr, {}};
    }
    const RuleComponentInlineEditorPart fragment = part;
    if (part.pointFragment == RulePointTargetEditorFragment::coordinates) {
        auto* widget = new RulePointTargetCoordinatesWidget(editorOf(part, context), services);
        return {part, widget, [widget, fragment](const Context& fresh) {
                    widget->setEditor(editorOf(fragment, fresh));
                }};
    }
    if (!services.screens) {
        return {part, nullptr, {}};
    }
    RuleScreenPointSelectionController* pointSelection = services.pointSelection;
    auto* picker = new RuleSpatialTargetPickerWidget(
        pointTargetKindPicker(editorOf(part, context), pointSelection), *services.screens, services.settings);
    return {part, picker, [picker, fragment, pointSelection](const Context& fresh) {
                picker->setPicker(pointTargetKindPicker(editorOf(fragment, fresh), pointSelection));
            }};
}

} // namespace mivo
