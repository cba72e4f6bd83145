#include "ui/value-editing/composite/rule_point_target_fragment_widgets.h"

#include "platform/screens.h"
#include "ui/controls/rule_inline_enum_picker.h"
#include "ui/value-editing/composite/rule_composite_editor_widgets.h"
#include "ui/value-editing/rule_inline_part_widgets.h"

#include <QHBoxLayout>

namespace mivo {

namespace {

using Context = RuleComponentEditorPresentationContext;

RulePointTargetFragmentEditor editorOf(const RuleComponentInlineEditorPart& part, const Context& context) {
    return {part.pointFragment, context.binding(*part.parameter), context.variableScope, part.parameter->id};
}

/// The connected screens in the server's order, each titled with its monitor's name, as the
/// canvas previews name them.
QList<QPair<QString, QString>> screenEntries(const Screens& screens) {
    QList<QPair<QString, QString>> entries;
    for (const ScreenInfo& screen : screens.screens().value_or(QList<ScreenInfo>{})) {
        entries.append({screen.id, screen.id});
    }
    return entries;
}

/// The target menu's selection: the chosen screen; choosing another screen points there,
/// "Capture Position…" lets the user click the position.
ValueBinding<QString> targetSelection(RulePointTargetFragmentEditor editor,
                                      RuleScreenPointSelectionController* pointSelection) {
    return {[editor] {
                const RulePointTarget target = editor.target();
                return target.kind == RuleSpatialTargetKind::screen
                           ? target.screenIdentifier.value_or(QString())
                           : QString();
            },
            [editor, pointSelection](const QString& id) {
                if (id == pointTargetCaptureOptionID()) {
                    if (pointSelection) {
                        RulePointTargetFragmentEditor::capturePosition(editor, *pointSelection);
                    }
                    return;
                }
                if (!id.isEmpty()) {
                    editor.selectScreen(id);
                }
            }};
}

} // namespace

QString pointTargetCaptureOptionID() { return QStringLiteral("capture-position"); }

RuleInlineEnumPickerConfiguration
pointTargetPickerConfiguration(const RulePointTargetFragmentEditor& editor,
                               const QList<QPair<QString, QString>>& screens) {
    const RulePointTarget target = editor.target();
    QString title = QStringLiteral("Screen");
    if (target.kind == RuleSpatialTargetKind::window) {
        title = QStringLiteral("Window");
    } else if (target.screenIdentifier) {
        for (const auto& [id, name] : screens) {
            if (id == *target.screenIdentifier) {
                title = name;
            }
        }
    }
    RuleInlineEnumPickerConfiguration configuration{
        .title = title,
        .options = {{pointTargetCaptureOptionID(), QStringLiteral("Capture Position…")}},
        .width = std::nullopt,
        .sizesControlToWidestOption = false,
        .dividerAfterOptionID = pointTargetCaptureOptionID()};
    for (const auto& [id, name] : screens) {
        configuration.options.append({id, name});
    }
    return configuration;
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
    if (!services.screens || !services.pointSelection) {
        return {part, nullptr, {}};
    }
    const Screens* screens = services.screens;
    RuleScreenPointSelectionController* pointSelection = services.pointSelection;
    const RulePointTargetFragmentEditor editor = editorOf(part, context);
    auto* picker = new RuleInlineEnumPicker(pointTargetPickerConfiguration(editor, screenEntries(*screens)),
                                            targetSelection(editor, pointSelection));
    // The selection reads through the context's binding, which stays valid; only the titles change.
    return {part, picker, [picker, fragment, screens](const Context& fresh) {
                picker->setConfiguration(
                    pointTargetPickerConfiguration(editorOf(fragment, fresh), screenEntries(*screens)));
                picker->refresh();
            }};
}

} // namespace mivo
