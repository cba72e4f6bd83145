#include "ui/value_editing/composite/rule_text_fragment_variants.h"

#include "shared/localization.h"
#include "ui/value_editing/composite/decoded_configuration.h"

namespace mivo {

namespace {

QString optionTitle(const QString& id, const QString& english) {
    return localizedAppString(QStringLiteral("option.") + id + QStringLiteral(".title"), english);
}

} // namespace

QString textFragmentPlaceholder(const RuleTextCompositionValueConfiguration& configuration) {
    if (configuration.valuePlaceholder) {
        return *configuration.valuePlaceholder;
    }
    for (const RuleValueField& field : configuration.schema.fields.value_or(QList<RuleValueField>())) {
        if (field.id == QStringLiteral("text")) {
            return localizedAppString(QStringLiteral("field.text.title"), field.title);
        }
    }
    return localizedAppString(QStringLiteral("value.value"), QStringLiteral("Value"));
}

bool textCompositionSupportsVariable(const RuleValueSchema& compositionSchema,
                                     const RuleAvailableVariable& variable) {
    const RuleValueType type = variable.schema.valueType;
    if (compositionSchema.display == RuleValueDisplay::stringComposition) {
        return type == RuleValueType::string;
    }
    return type != RuleValueType::array && type != RuleValueType::dictionary;
}

RuleInlineVariantValueConfiguration
textFragmentValueVariants(const RuleValueBinding& item,
                          const RuleTextCompositionValueConfiguration& configuration) {
    const auto fragment = decodedConfiguration<RuleTextFragment>(item);
    const QString variableTitle = optionTitle(QStringLiteral("variable"), QStringLiteral("Choose Variable"));
    RuleInlineValueVariant::TextEditor textEditor{
        .placeholder = textFragmentPlaceholder(configuration),
        .text = configurationMember<QString>(
            fragment, [](const RuleTextFragment& current) { return current.customText; },
            [](RuleTextFragment& current, const QString& text) { current.customText = text; }),
        .minimumWidth = 58,
        .maximumWidth = 180,
        .textAlignment = Qt::AlignLeft,
        .onSubmit = {},
        .preservesWhitespace = true,
    };
    RuleInlineValueVariant::VariableEditor variableEditor{
        .placeholder = variableTitle,
        .scope = configuration.variableScope,
        .selection = configurationMember<std::optional<RuleVariableReference>>(
            fragment, [](const RuleTextFragment& current) { return current.variable; },
            [](RuleTextFragment& current, const std::optional<RuleVariableReference>& variable) {
                current.source = RuleTextFragmentSource::variable;
                current.variable = variable;
            }),
        .supportsVariable =
            [schema = configuration.schema](const RuleAvailableVariable& variable) {
                return textCompositionSupportsVariable(schema, variable);
            },
        .selectionInfo = {},
        .fileSystemReplacement = nullptr,
    };
    // The form is the source; choosing the current one again writes nothing.
    const auto selection = configurationOption<RuleTextFragmentSource>(
        fragment, [](const RuleTextFragment& current) { return current.source; },
        [](RuleTextFragment& current, RuleTextFragmentSource source) { current.source = source; }, false);
    return {{{QStringLiteral("custom-text"),
              optionTitle(QStringLiteral("custom-text"), QStringLiteral("Text")), std::move(textEditor)},
             {QStringLiteral("variable"), variableTitle, std::move(variableEditor)}},
            selection};
}

} // namespace mivo
