#pragma once

#include "model/configurations/rule_point_target.h"
#include "ui/controls/rule_inline_enum_picker.h"
#include "ui/value_editing/composite/rule_numeric_value_editor.h"
#include "ui/value_editing/rule_component_inline_editor_part.h"
#include "ui/value_editing/rule_component_value_projections.h"

#include <qcoro/qcorotask.h>

namespace mivo {

class RuleScreenPointSelectionController;
struct RuleScreenPointSelection;

/// One fragment of a point target parameter in a sentence: which screen or window it is on,
/// or its coordinates. Every change decodes the stored value, replaces the named fields and
/// writes the whole target back; nothing is kept in between.
struct RulePointTargetFragmentEditor {
    RulePointTargetEditorFragment fragment = RulePointTargetEditorFragment::target;
    RuleValueBinding value;
    RuleVariableScope scope;
    QString parameterID;

    RulePointTarget target() const { return RulePointTarget::fromComponentValue(value.get()); }

    /// Whole numbers from 0, at most 100 in percentage mode.
    static RuleValueSchema coordinateSchema(RulePointCoordinateMode mode);
    /// "X" and "Y", with the range note of a chosen variable.
    RuleNumericValueEditor xEditor() const;
    RuleNumericValueEditor yEditor() const;
    /// "pt" or "%", the two modes to choose from.
    RuleInlineEnumPickerConfiguration unitPicker() const;
    /// "fixed" or "percentage"; writing either sets the mode and keeps X and Y, any other id
    /// writes nothing.
    ValueBinding<QString> unit() const;

    /// Whether the picker shows a chosen screen or window.
    bool isConfigured() const;
    /// Points at the screen; the window reference stays stored.
    void selectScreen(const QString& screenIdentifier) const;
    /// Points into the window; the screen stays stored.
    void selectWindow(const std::optional<RuleVariableReference>& window) const;
    /// The clicked screen in fixed points at the clicked position, X and Y replaced.
    void applyCapturedPosition(const RuleScreenPointSelection& selection) const;
    /// Lets the user click the position on the screen; a cancelled selection writes nothing.
    static QCoro::Task<void> capturePosition(RulePointTargetFragmentEditor editor,
                                             RuleScreenPointSelectionController& controller);

private:
    void write(const RulePointTarget& target) const { value.set(target.componentValue()); }
    RuleNumericValueEditor coordinateEditor(const QString& title, bool isX) const;
};

} // namespace mivo
