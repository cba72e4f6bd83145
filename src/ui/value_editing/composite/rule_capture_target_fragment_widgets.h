#pragma once

#include "ui/value_editing/composite/rule_capture_target_editor.h"
#include "ui/value_editing/composite/rule_spatial_target_picker.h"
#include "ui/value_editing/rule_inline_part_slot.h"

namespace mivo {

/// The kind fragment's picker: "Capture Area…" and "Capture on Run…" above the screens, then the
/// window variables. Without a region capture the first command is left out.
RuleSpatialTargetPicker captureTargetKindPicker(const RuleCaptureTargetFragmentEditor& editor,
                                                RuleScreenRegionCaptureController* regionCapture);

/// The control of one capture target fragment; the kind and the screen menu need the screens, the
/// region fragments the clock, the window variable the clock and the settings, else the slot has
/// no widget.
RuleInlinePartSlot makeCaptureTargetFragmentSlot(const RuleComponentInlineEditorPart& part,
                                                 const RuleComponentEditorPresentationContext& context,
                                                 const RuleInlineControlServices& services);

} // namespace mivo
