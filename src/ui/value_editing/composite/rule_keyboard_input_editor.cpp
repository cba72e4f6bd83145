#include "ui/value_editing/composite/rule_keyboard_input_editor.h"

#include "model/configurations/rule_keyboard_input.h"
#include "shared/localization.h"
#include "ui/value_editing/composite/decoded_configuration.h"

namespace mivo {

namespace {

using Part = RuleComponentInlineEditorPart;

QString optionTitle(const QString& id, const QString& english) {
    return localizedAppString(QStringLiteral("option.") + id + QStringLiteral(".title"), english);
}

} // namespace

RuleInlineVariantValueCollection
keyboardInputCollection(const RuleParameterDefinition& parameter,
                        const RuleComponentEditorPresentationContext& context) {
    return keyboardInputCollection(context.binding(parameter));
}

QList<Part> keyboardInputParts(const RuleParameterDefinition& parameter,
                               const RuleComponentEditorPresentationContext& context) {
    const RuleInlineVariantValueCollection collection = keyboardInputCollection(parameter, context);
    QList<Part> parts;
    for (int index : collection.itemIndices()) {
        parts.append(Part::of(Part::Kind::keyboardInputItem, parameter, index));
    }
    if (collection.canAddItem()) {
        parts.append(Part::of(Part::Kind::keyboardInputAdd, parameter));
    }
    return parts;
}

RuleInlineVariantValueConfiguration keyboardInputValueVariants(const RuleValueBinding& item) {
    const auto step = decodedConfiguration<RuleKeyboardInputItem>(item);
    const QString textTitle = optionTitle(QStringLiteral("text"), QStringLiteral("Text"));
    RuleInlineValueVariant::TextEditor textEditor{
        .placeholder = textTitle,
        .text = configurationMember<QString>(
            step, [](const RuleKeyboardInputItem& current) { return current.text; },
            [](RuleKeyboardInputItem& current, const QString& text) { current.text = text; }),
        .minimumWidth = 58,
        .maximumWidth = 180,
        .textAlignment = Qt::AlignLeft,
        .onSubmit = {},
        .preservesWhitespace = true,
    };
    RuleInlineValueVariant::KeystrokeEditor keystrokeEditor{configurationMember<std::optional<RuleKeystroke>>(
        step, [](const RuleKeyboardInputItem& current) { return current.keystroke; },
        [](RuleKeyboardInputItem& current, const std::optional<RuleKeystroke>& keystroke) {
            current.source = RuleKeyboardInputSource::key;
            current.keystroke = keystroke;
        })};
    // The form is the source; choosing the current one again writes nothing.
    const auto selection = configurationOption<RuleKeyboardInputSource>(
        step, [](const RuleKeyboardInputItem& current) { return current.source; },
        [](RuleKeyboardInputItem& current, RuleKeyboardInputSource source) { current.source = source; },
        false);
    return {{{QStringLiteral("text"), textTitle, std::move(textEditor)},
             {QStringLiteral("key"), optionTitle(QStringLiteral("key"), QStringLiteral("Record Keystroke")),
              std::move(keystrokeEditor)}},
            selection};
}

} // namespace mivo
