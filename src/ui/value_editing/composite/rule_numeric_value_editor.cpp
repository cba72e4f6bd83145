#include "ui/value_editing/composite/rule_numeric_value_editor.h"

#include "model/configurations/rule_sourced_value.h"
#include "model/configurations/rule_text_composition.h"
#include "model/schema/value_formatting.h"
#include "ui/value_editing/rule_number_value_editing.h"

namespace mivo {

namespace {

constexpr int kShownFractionDigits = 3;

RuleComponentValue sourceOnly(const QString& source) {
    return RuleComponentValue::dictionary({{QStringLiteral("source"), RuleComponentValue::string(source)}});
}

} // namespace

bool numericValueSupportsVariable(const RuleAvailableVariable& variable) {
    return variable.schema.valueType == RuleValueType::number;
}

ValueBinding<QString> RuleNumericValueEditor::selection() const {
    return {[value = value] {
                return sourcedVariableReference(value.get()) ? QStringLiteral("variable")
                                                             : QStringLiteral("number");
            },
            [value = value](const QString& id) {
                if (id == QStringLiteral("number")) {
                    const RuleComponentValue current = value.get();
                    if (const qint64* integer = current.asInteger()) {
                        value.set(RuleComponentValue::number(static_cast<double>(*integer)));
                    } else if (current.asNumber()) {
                        value.set(current);
                    } else {
                        value.set(sourceOnly(QStringLiteral("number")));
                    }
                } else if (id == QStringLiteral("variable")) {
                    value.set(sourceOnly(QStringLiteral("variable")));
                }
            }};
}

QString RuleNumericValueEditor::numberText(bool isTextFocused) const {
    const std::optional<double> number = sourcedNumber(value.get());
    if (!number) {
        return {};
    }
    if (isTextFocused) {
        return mivo::numberText(*number);
    }
    const QString shown = localeNumberText(*number, kShownFractionDigits);
    return shown.isEmpty() ? mivo::numberText(*number) : shown;
}

void RuleNumericValueEditor::setNumberText(const QString& text) const {
    // The parse trims; surrounding white space is refused here.
    if (text != text.trimmed()) {
        return;
    }
    if (const std::optional<double> number = parseNumberText(text, schema)) {
        value.set(RuleComponentValue::number(*number));
    }
}

ValueBinding<std::optional<RuleVariableReference>> RuleNumericValueEditor::variable() const {
    return {[value = value] { return sourcedVariableReference(value.get()); },
            [value = value](const std::optional<RuleVariableReference>& reference) {
                value.set(reference ? sourcedComponentValueForEditor(*reference)
                                    : sourceOnly(QStringLiteral("variable")));
            }};
}

RuleInlineVariantValueConfiguration
RuleNumericValueEditor::configuration(std::function<bool()> isTextFocused) const {
    const RuleNumericValueEditor editor = *this;
    RuleInlineValueVariant::TextEditor textEditor{
        .placeholder = title,
        .text = {[editor, isTextFocused] { return editor.numberText(isTextFocused && isTextFocused()); },
                 [editor](const QString& text) {
                     editor.setNumberText(text);
                 }},
        .minimumWidth = 26,
        .maximumWidth = 180,
        .textAlignment = Qt::AlignRight,
        .onSubmit = {},
        .preservesWhitespace = false,
        .refusal = [schema = schema](const QString& text) -> std::optional<QString> {
            if (text != text.trimmed() || isRefusedNumberText(text, schema)) {
                return numberRefusalText(schema);
            }
            return std::nullopt;
        },
    };
    RuleInlineValueVariant::VariableEditor variableEditor{
        .placeholder = title,
        .scope = variableScope,
        .selection = variable(),
        .supportsVariable = numericValueSupportsVariable,
        .selectionInfo = variableInfo,
        .fileSystemReplacement = nullptr,
    };
    return {{{QStringLiteral("number"), QStringLiteral("Number"), std::move(textEditor)},
             {QStringLiteral("variable"), QStringLiteral("Choose Variable"), std::move(variableEditor)}},
            selection()};
}

} // namespace mivo
