#include "ui/value_editing/rule_component_value_editor.h"

#include "model/configurations/rule_value_editor_kind.h"
#include "shared/localization.h"

namespace mivo {

RuleValueEditorContent valueEditorContent(const RuleValueSchema& schema,
                                          const std::optional<QString>& title) {
    using Kind = RuleValueEditorContent::Kind;
    const auto titleOr = [&title](const QString& fallback) {
        return title.value_or(fallback);
    };
    switch (editorKind(schema)) {
    case RuleValueEditorKind::application:
        return {Kind::application, std::nullopt};
    case RuleValueEditorKind::array:
        switch (schema.display) {
        case RuleValueDisplay::textComposition:
        case RuleValueDisplay::stringComposition:
            return {Kind::textComposition, title};
        case RuleValueDisplay::keyboardInputSequence:
            return {Kind::keyboardInput, std::nullopt};
        default:
            return {Kind::nothing, std::nullopt};
        }
    case RuleValueEditorKind::boolean:
        if (schema.display == RuleValueDisplay::menu || schema.display == RuleValueDisplay::compactMenu) {
            return {Kind::booleanMenu, std::nullopt};
        }
        return {Kind::boolean, titleOr(QStringLiteral("Choose option"))};
    case RuleValueEditorKind::date:
        return {Kind::date,
                titleOr(localizedAppString(QStringLiteral("value.date"), QStringLiteral("Date")))};
    case RuleValueEditorKind::dictionary:
        return {Kind::dictionary, std::nullopt};
    case RuleValueEditorKind::enumString:
        return {Kind::enumString, std::nullopt};
    case RuleValueEditorKind::integer:
        return {Kind::integer, titleOr(QStringLiteral("Whole Number"))};
    case RuleValueEditorKind::number:
        return {Kind::number, titleOr(QStringLiteral("Number"))};
    case RuleValueEditorKind::string:
        return {Kind::string,
                titleOr(localizedAppString(QStringLiteral("value.text"), QStringLiteral("Text")))};
    case RuleValueEditorKind::stringList:
        return {Kind::stringList, titleOr(localizedAppString(QStringLiteral("value.string-list-placeholder"),
                                                             QStringLiteral("Comma-separated values")))};
    case RuleValueEditorKind::time:
        return {Kind::time, title};
    }
    return {};
}

} // namespace mivo
