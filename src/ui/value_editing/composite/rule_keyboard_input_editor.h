#pragma once

#include "ui/value_editing/rule_component_inline_editor_part.h"
#include "ui/value_editing/rule_inline_sentence_part_settings.h"
#include "ui/value_editing/rule_inline_value_variant.h"
#include "ui/value_editing/rule_inline_variant_value_collection.h"

namespace mivo {

/// The steps of a parameter's keyboard input (`keyboardInputCollection` over its value).
RuleInlineVariantValueCollection
keyboardInputCollection(const RuleParameterDefinition& parameter,
                        const RuleComponentEditorPresentationContext& context);
/// An item part per shown step, then an add part while fewer than 100 steps are stored.
QList<RuleComponentInlineEditorPart>
keyboardInputParts(const RuleParameterDefinition& parameter,
                   const RuleComponentEditorPresentationContext& context);
/// "text" (a text field keeping white space) and "key" (a keystroke recorder) over one step. A
/// step stores only what its form uses; recording a keystroke makes it a key step.
RuleInlineVariantValueConfiguration keyboardInputValueVariants(const RuleValueBinding& item);

} // namespace mivo
