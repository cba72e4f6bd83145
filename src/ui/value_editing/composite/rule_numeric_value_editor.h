#pragma once

#include "ui/value_editing/rule_component_value_projections.h"
#include "ui/value_editing/rule_inline_value_variant.h"

#include <functional>

namespace mivo {

/// One number inside a sentence that may also come from a number variable: "Number" (a text
/// field) or "Choose Variable". A typed number is stored as `number`; a chosen variable as
/// {"source": "variable", "variable": reference}; a form chosen without a value yet as
/// {"source": "variable"} or {"source": "number"}.
///
/// The field shows the locale's text (grouping, at most 3 fraction digits) while it is not
/// being edited, and the plain text the parse reads back exactly while it has focus, so what
/// the user sees there can always be edited in place. Only typing writes.
struct RuleNumericValueEditor {
    RuleValueBinding value;
    /// Only the number input and the range count.
    RuleValueSchema schema{RuleValueType::number};
    /// The placeholder of both forms.
    QString title;
    RuleVariableScope variableScope;
    std::function<std::optional<QString>(const RuleAvailableVariable&)> variableInfo;

    /// "variable" when the value yields a variable reference, else "number". Writing "number"
    /// turns a plain number into a `number` and anything else into {"source": "number"};
    /// "variable" stores {"source": "variable"}; other ids write nothing.
    ValueBinding<QString> selection() const;
    /// The number's text: plain ("1234.5678") while `isTextFocused`, else in the locale
    /// ("1,234.568"); "" without a number.
    QString numberText(bool isTextFocused) const;
    /// Stores a text that reads as a finite number in plain syntax (no grouping, no white space
    /// around it), whole for whole-number input and inside the range; any other writes nothing.
    void setNumberText(const QString& text) const;
    /// The chosen variable; writing none keeps the variable form without a variable.
    ValueBinding<std::optional<RuleVariableReference>> variable() const;
    /// The two forms; the text form's binding asks `isTextFocused` which text to show.
    RuleInlineVariantValueConfiguration configuration(std::function<bool()> isTextFocused) const;
};

/// Only `number` variables (not `integer` ones).
bool numericValueSupportsVariable(const RuleAvailableVariable& variable);

} // namespace mivo
