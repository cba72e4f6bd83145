#pragma once

#include "ui/value_editing/composite/rule_point_target_editor.h"
#include "ui/value_editing/composite/rule_spatial_target_picker.h"
#include "ui/value_editing/rule_inline_part_slot.h"

#include <QHash>
#include <QWidget>

namespace mivo {

class RuleInlineEnumPicker;
class RuleNumericValueEditorWidget;

/// The target fragment's picker: "Capture Position…" atop the "Screen" submenu, then the
/// screens in the server's order, and the window variables under "Window". Without the point
/// selection there is no "Capture Position…".
RuleSpatialTargetPicker pointTargetKindPicker(const RulePointTargetFragmentEditor& editor,
                                              RuleScreenPointSelectionController* pointSelection);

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

/// The control of one point target fragment; the target fragment needs the screens, else the
/// slot has no widget.
RuleInlinePartSlot makePointTargetFragmentSlot(const RuleComponentInlineEditorPart& part,
                                               const RuleComponentEditorPresentationContext& context,
                                               const RuleInlineControlServices& services);

} // namespace mivo
