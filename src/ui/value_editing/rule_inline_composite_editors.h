#pragma once

#include "ui/value_editing/rule_component_value_editor.h"
#include "ui/value_editing/rule_inline_part_slot.h"

#include <QList>
#include <optional>

namespace mivo {

/// The editors of composite values, which draw a whole structured value (or one item or
/// fragment of it) in a sentence.
enum class RuleInlineCompositeEditor {
    /// `openApplication` parts.
    openApplication,
    /// `fileResource` parts.
    fileResource,
    /// `scriptSourceMode` and `scriptSourceValue` parts.
    scriptSourceMode,
    scriptSourceValue,
    /// `textCompositionItem` and `textCompositionAdd` parts.
    textCompositionItem,
    textCompositionAdd,
    /// `keyboardInputItem` and `keyboardInputAdd` parts.
    keyboardInputItem,
    keyboardInputAdd,
    /// `numberConditionOperator` and `numberConditionValue` parts.
    numberConditionOperator,
    numberConditionValue,
    /// `imageSource` parts.
    imageSource,
    /// Parameters whose control is `numericValue`, `imageSource`, `imageConversion` or
    /// `imageResize`.
    numericValue,
    imageSourceParameter,
    imageConversion,
    imageResize,
    /// Parameters whose control is `windowScreen`, `windowPosition`, `windowSize` or
    /// `windowTarget`.
    windowScreen,
    windowPosition,
    windowSize,
    windowTarget,
    /// `pointTarget` parts.
    pointTarget,
    /// `captureTarget` parts.
    captureTarget,
    /// `regionPosition` and `regionSize` parts.
    regionPosition,
    regionSize,
};

/// Makes the control of one part: the slot's widget is null when the editor is not built yet.
using RuleInlineCompositePartMaker = RuleInlinePartSlot (*)(
    const RuleComponentInlineEditorPart& part, const RuleComponentEditorPresentationContext& context,
    const RuleInlineControlServices& services);
/// Makes a generic value editor's widget for an array content (`textComposition`,
/// `keyboardInput`): null widget when not built yet.
using RuleInlineCompositeValueMaker = RuleInlineValueEditorWidget (*)(
    const RuleComponentValueEditor& editor, const RuleInlineControlServices& services);

// The one place where composite editors plug into the sentence. The factory asks these for
// every composite part and array value editor; nullptr (or a null widget) leaves the part to
// the factory's own fallback (an inert chip titled with the parameter, or its plain field).

/// The editor of a composite part or parameter control.
RuleInlineCompositePartMaker compositePartMaker(RuleInlineCompositeEditor editor);
/// The editor of an array value of the given content.
RuleInlineCompositeValueMaker compositeValueMaker(RuleValueEditorContent::Kind content);
/// The run of parts of a parameter whose display lays itself out in several parts (keyboard
/// input, number condition, image source); none leaves the parameter one `component` part.
std::optional<QList<RuleComponentInlineEditorPart>>
compositeInlineEditorParts(const RuleParameterDefinition& parameter,
                           const RuleComponentEditorPresentationContext& context);

} // namespace mivo
