#pragma once

#include "ui/controls/rule_inline_enum_picker.h"
#include "ui/value_editing/rule_component_inline_editor_part.h"

namespace mivo {

/// The sentence of a comparison with a threshold (the battery level "falls below 20 %"): the
/// operator picker, then, unless the operator needs no number, the number and the unit symbol.
/// A schema that is no such comparison gives one `component` part.
QList<RuleComponentInlineEditorPart>
numberConditionParts(const RuleParameterDefinition& parameter,
                     const RuleComponentEditorPresentationContext& context);

/// The operator picker of a number condition, read afresh from the value each time.
struct RuleNumberConditionOperatorEditor {
    RuleValueSchema schema;
    RuleValueBinding value;

    /// Titled with the chosen operator's sentence title (the operator field's title for a key
    /// it does not know), its options in schema order; none when the schema is no comparison.
    std::optional<RuleInlineEnumPickerConfiguration> pickerConfiguration() const;
    /// The operator key. Writing stores it and, for the operator that needs no number, removes
    /// the number; every other entry stays.
    ValueBinding<QString> selection() const;
};

} // namespace mivo
