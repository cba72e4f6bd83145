#include "ui/value_editing/rule_inline_composite_editors.h"

#include "ui/value_editing/composite/rule_capture_target_fragment_widgets.h"
#include "ui/value_editing/composite/rule_composite_editor_widgets.h"
#include "ui/value_editing/composite/rule_image_source_editor.h"
#include "ui/value_editing/composite/rule_keyboard_input_editor.h"
#include "ui/value_editing/composite/rule_number_condition_editor.h"
#include "ui/value_editing/composite/rule_point_target_fragment_widgets.h"
#include "ui/value_editing/composite/rule_region_parameter_widgets.h"
#include "ui/value_editing/composite/rule_window_parameter_widgets.h"

namespace mivo {

RuleInlineCompositePartMaker compositePartMaker(RuleInlineCompositeEditor editor) {
    using Editor = RuleInlineCompositeEditor;
    switch (editor) {
    case Editor::openApplication:
        return makeOpenApplicationSlot;
    case Editor::fileResource:
        return makeFileResourceSlot;
    case Editor::scriptSourceMode:
        return makeScriptSourceModeSlot;
    case Editor::scriptSourceValue:
        return makeScriptSourceValueSlot;
    case Editor::textCompositionItem:
        return makeTextCompositionItemSlot;
    case Editor::textCompositionAdd:
        return makeTextCompositionAddSlot;
    case Editor::keyboardInputItem:
        return makeKeyboardInputItemSlot;
    case Editor::keyboardInputAdd:
        return makeKeyboardInputAddSlot;
    case Editor::numberConditionOperator:
        return makeNumberConditionOperatorSlot;
    case Editor::imageSource:
        return makeImageSourceFragmentSlot;
    case Editor::numericValue:
        return makeNumericValueSlot;
    case Editor::imageSourceParameter:
        return makeImageSourceParameterSlot;
    case Editor::imageConversion:
        return makeImageConversionSlot;
    case Editor::imageResize:
        return makeImageResizeSlot;
    case Editor::windowScreen:
        return makeWindowScreenSlot;
    case Editor::windowPosition:
        return makeWindowPositionSlot;
    case Editor::windowSize:
        return makeWindowSizeSlot;
    case Editor::windowTarget:
        return makeWindowTargetSlot;
    case Editor::pointTarget:
        return makePointTargetFragmentSlot;
    case Editor::captureTarget:
        return makeCaptureTargetFragmentSlot;
    case Editor::regionPosition:
        return makeRegionPositionSlot;
    case Editor::regionSize:
        return makeRegionSizeSlot;
    // The factory's own field editor serves the number.
    case Editor::numberConditionValue:
        return nullptr;
    }
    return nullptr;
}

RuleInlineCompositeValueMaker compositeValueMaker(RuleValueEditorContent::Kind content) {
    using Content = RuleValueEditorContent::Kind;
    switch (content) {
    case Content::textComposition:
        return makeTextCompositionValueEditor;
    case Content::keyboardInput:
        return makeKeyboardInputValueEditor;
    default:
        return nullptr;
    }
}

std::optional<QList<RuleComponentInlineEditorPart>>
compositeInlineEditorParts(const RuleParameterDefinition& parameter,
                           const RuleComponentEditorPresentationContext& context) {
    switch (parameter.schema.display) {
    case RuleValueDisplay::keyboardInputSequence:
        return keyboardInputParts(parameter, context);
    case RuleValueDisplay::numberCondition:
        return numberConditionParts(parameter, context);
    case RuleValueDisplay::imageSource:
        return imageSourceParts(parameter, context, QStringLiteral("the"));
    case RuleValueDisplay::captureTarget:
        return captureTargetInlineParts(parameter, context);
    default:
        return std::nullopt;
    }
}

} // namespace mivo
