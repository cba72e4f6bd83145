#pragma once

#include "model/configurations/rule_capture_target.h"
#include "model/presentation/rule_available_variable.h"
#include "ui/controls/rule_inline_enum_picker.h"
#include "ui/value_editing/composite/rule_window_screen_inline_picker.h"
#include "ui/value_editing/rule_component_inline_editor_part.h"
#include "ui/value_editing/rule_component_parameter_bindings.h"

#include <qcoro/qcorotask.h>

namespace mivo {

/// The run of parts of a capture target in a sentence, read as the node's sentence reads it: the
/// kind; for a window, "using" and the window variable; for a screen, "from" and the screen
/// (unless it is captured on run), "as" and the screen mode and, for a specified area, the
/// position phrase, the position, "with a size of" and the size.
QList<RuleComponentInlineEditorPart>
captureTargetInlineParts(const RuleParameterDefinition& parameter,
                         const RuleComponentEditorPresentationContext& context);

/// One fragment of a capture target in a sentence. Every change decodes the stored target,
/// replaces the named fields and writes the whole target back; nothing is kept in between.
struct RuleCaptureTargetFragmentEditor {
    RuleCaptureTargetEditorFragment fragment = RuleCaptureTargetEditorFragment::kind;
    RuleValueBinding value;
    RuleVariableScope scope;
    RuleScreenRegionCapturePurpose capturePurpose = RuleScreenRegionCapturePurpose::screenshot;

    RuleCaptureTarget target() const { return RuleCaptureTarget::fromComponentValue(value.get()); }

    /// The kind menu's title: the kind's word ("screen", "window"); the screen and the window
    /// have controls of their own.
    std::optional<QString> titleOverride() const;
    /// The kind menu always holds a kind.
    bool isConfigured() const;
    /// The screen in full; the rest stays stored.
    void selectScreen(const QString& screenIdentifier) const;
    /// The window variable; the screen and its mode stay stored.
    void selectWindow(const std::optional<RuleVariableReference>& window) const;
    /// An area dragged when the rule runs: no screen and no numbers.
    void captureOnRun() const;
    /// The dragged area of its screen, in fixed points from the screen's top-left; a stored
    /// position or size mode this program does not know gives way to them.
    void applyRegionSelection(const RuleScreenRegionSelection& selection) const;
    /// Lets the user drag the area now; a cancelled or failed capture writes nothing.
    static QCoro::Task<void> captureArea(RuleCaptureTargetFragmentEditor editor,
                                         RuleScreenRegionCaptureController& controller);
    /// "Capture Area…" (given a region capture) and "Capture on Run…" above the screens.
    QList<FloatingContextMenuItem> screenLeadingItems(RuleScreenRegionCaptureController* regionCapture) const;
    /// The screen menu's commands: the dragged area and capture on run.
    RuleWindowScreenCaptureCommands screenCommands() const;

    /// The screen menu's value: the chosen screen as a string, null without one. Writing a
    /// string chooses that screen and keeps the kind and mode; other values write nothing.
    RuleValueBinding screen() const;
    /// The window variable; the kind stays as it is.
    ValueBinding<std::optional<RuleVariableReference>> variable() const;
    /// Only variables holding a window.
    static bool supportsVariable(const RuleAvailableVariable& variable);

    /// "full screen" or "specified area"; capture on run is its own command.
    RuleInlineEnumPickerConfiguration screenModePicker() const;
    /// Writing one of the three modes stores it; any other text writes nothing.
    ValueBinding<QString> screenMode() const;
    ValueBinding<RuleRegionPositionConfiguration> regionPosition() const;
    ValueBinding<RuleRegionSizeConfiguration> regionSize() const;

private:
    void write(const RuleCaptureTarget& target) const { value.set(target.componentValue()); }
};

} // namespace mivo
