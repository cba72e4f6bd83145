#include "model/configurations/rule_value_editor_kind.h"

#include "shared/localization.h"

namespace mivo {

RuleValueEditorKind ruleValueEditorKind(RuleValueType valueType, bool hasOptions) {
    switch (valueType) {
    case RuleValueType::application:
        return RuleValueEditorKind::application;
    case RuleValueType::array:
        return RuleValueEditorKind::array;
    case RuleValueType::boolean:
        return RuleValueEditorKind::boolean;
    case RuleValueType::integer:
        return RuleValueEditorKind::integer;
    case RuleValueType::number:
        return RuleValueEditorKind::number;
    case RuleValueType::string:
        return hasOptions ? RuleValueEditorKind::enumString : RuleValueEditorKind::string;
    case RuleValueType::stringList:
        return RuleValueEditorKind::stringList;
    case RuleValueType::date:
        return RuleValueEditorKind::date;
    case RuleValueType::time:
        return RuleValueEditorKind::time;
    case RuleValueType::dictionary:
        return RuleValueEditorKind::dictionary;
    }
    return RuleValueEditorKind::string;
}

QString localizedTitle(RuleValueEditorKind kind) {
    const auto title = [](const char* key, const char* english) {
        return localizedAppString(QLatin1StringView(key), QLatin1StringView(english));
    };
    switch (kind) {
    case RuleValueEditorKind::application:
        return title("value-type.application", "Application");
    case RuleValueEditorKind::array:
        return title("value-type.array", "Array");
    case RuleValueEditorKind::boolean:
        return title("value-type.boolean", "Boolean");
    case RuleValueEditorKind::date:
        return title("value-type.date", "Date");
    case RuleValueEditorKind::dictionary:
        return title("value-type.dictionary", "Dictionary");
    case RuleValueEditorKind::enumString:
        return title("value-type.enum-string", "Enum String");
    case RuleValueEditorKind::integer:
        return title("value-type.integer", "Integer");
    case RuleValueEditorKind::number:
        return title("value-type.number", "Number");
    case RuleValueEditorKind::string:
        return title("value-type.string", "Text");
    case RuleValueEditorKind::stringList:
        return title("value-type.string-list", "String List");
    case RuleValueEditorKind::time:
        return title("value-type.time", "Time");
    }
    return {};
}

} // namespace mivo
