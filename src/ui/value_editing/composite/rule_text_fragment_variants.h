#pragma once

#include "model/configurations/rule_text_composition.h"
#include "ui/value_editing/rule_component_value_projections.h"
#include "ui/value_editing/rule_inline_value_variant.h"

namespace mivo {

/// What one piece of a text composition needs to build its forms.
struct RuleTextCompositionValueConfiguration {
    RuleValueSchema schema;
    RuleVariableScope variableScope;
    /// Replaces the placeholder the schema gives.
    std::optional<QString> valuePlaceholder;
};

/// The text field's placeholder: the configuration's, else the title of the schema's "text"
/// field, else "Value".
QString textFragmentPlaceholder(const RuleTextCompositionValueConfiguration& configuration);
/// A `stringComposition` takes text variables only; any other composition every variable but
/// lists and dictionaries.
bool textCompositionSupportsVariable(const RuleValueSchema& compositionSchema,
                                     const RuleAvailableVariable& variable);

/// "custom-text" (a text field keeping white space as typed) and "variable", over one piece
/// held by `item`. A piece stores only what its source uses, so text → variable → text comes
/// back empty; choosing the current form again writes nothing.
RuleInlineVariantValueConfiguration
textFragmentValueVariants(const RuleValueBinding& item,
                          const RuleTextCompositionValueConfiguration& configuration);

} // namespace mivo
