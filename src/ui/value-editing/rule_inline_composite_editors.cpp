#include "ui/value-editing/rule_inline_composite_editors.h"

namespace mivo {

RuleInlineCompositePartMaker compositePartMaker(RuleInlineCompositeEditor editor) {
    using Editor = RuleInlineCompositeEditor;
    switch (editor) {
    case Editor::openApplication:
    case Editor::fileResource:
    case Editor::scriptSourceMode:
    case Editor::scriptSourceValue:
    case Editor::textCompositionItem:
    case Editor::textCompositionAdd:
    case Editor::keyboardInputItem:
    case Editor::keyboardInputAdd:
    case Editor::numberConditionOperator:
    case Editor::numberConditionValue:
    case Editor::imageSource:
    case Editor::numericValue:
    case Editor::imageSourceParameter:
    case Editor::imageConversion:
    case Editor::imageResize:
        return nullptr;
    }
    return nullptr;
}

RuleInlineCompositeValueMaker compositeValueMaker(RuleValueEditorContent::Kind content) {
    using Content = RuleValueEditorContent::Kind;
    switch (content) {
    case Content::textComposition:
    case Content::keyboardInput:
    default:
        return nullptr;
    }
}

std::optional<QList<RuleComponentInlineEditorPart>>
compositeInlineEditorParts(const RuleParameterDefinition& parameter,
                           const RuleComponentEditorPresentationContext&) {
    switch (parameter.schema.display) {
    case RuleValueDisplay::keyboardInputSequence:
    case RuleValueDisplay::numberCondition:
    case RuleValueDisplay::imageSource:
    default:
        return std::nullopt;
    }
}

} // namespace mivo
