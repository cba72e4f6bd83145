#pragma once

#include "ui/value-editing/composite/rule_point_target_editor.h"
#include "ui/value-editing/rule_inline_part_slot.h"

#include <QHash>
#include <QWidget>

namespace mivo {

class RuleInlineEnumPicker;
class RuleNumericValueEditorWidget;

/// The target fragment's menu: "Capture Position…", then the screens in the server's order. Its
/// title is the chosen screen's name ("Screen" for one that is not connected, or before one is
/// chosen) or "Window" for a window target.
RuleInlineEnumPickerConfiguration
pointTargetPickerConfiguration(const RulePointTargetFragmentEditor& editor,
                               const QList<QPair<QString, QString>>& screens);
/// The id of the menu's "Capture Position…" entry.
QString pointTargetCaptureOptionID();

/// The coordinates fragment: X, ",", Y and the unit.
class RulePointTargetCoordinatesWidget final : public QWidget {
    Q_OBJECT
public:
    RulePointTargetCoordinatesWidget(RulePointTargetFragmentEditor editor, RuleInlineControlServices services,
                                     QWidget* parent = nullptr);

    void setEditor(RulePointTargetFragmentEditor editor);
    RuleNumericValueEditorWidget* xEditor() const { return m_x; }
    RuleNumericValueEditorWidget* yEditor() const { return m_y; }
    RuleInlineEnumPicker* unitPicker() const { return m_unit; }

private:
    RulePointTargetFragmentEditor m_editor;
    RuleNumericValueEditorWidget* m_x;
    RuleNumericValueEditorWidget* m_y;
    RuleInlineEnumPicker* m_unit;
};

/// The control of one point target fragment; the target fragment needs the screens and the
/// point selection, else the slot has no widget.
RuleInlinePartSlot makePointTargetFragmentSlot(const RuleComponentInlineEditorPart& part,
                                               const RuleComponentEditorPresentationContext& context,
                                               const RuleInlineControlServices& services);

} // namespace mivo
