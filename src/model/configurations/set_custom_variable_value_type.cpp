#include "model/configurations/set_custom_variable_value_type.h"

namespace mivo {

std::optional<SetCustomVariableValueType> setCustomVariableValueTypeFromRawValue(const QString& text) {
    return fromRawValue<SetCustomVariableValueType>(text);
}

RuleValueOption setCustomVariableValueTypeOption(SetCustomVariableValueType type) {
    QString title;
    switch (type) {
    case SetCustomVariableValueType::text:
        title = QStringLiteral("Text");
        break;
    case SetCustomVariableValueType::number:
        title = QStringLiteral("Number");
        break;
    case SetCustomVariableValueType::boolean:
        title = QStringLiteral("Boolean");
        break;
    case SetCustomVariableValueType::date:
        title = QStringLiteral("Date");
        break;
    case SetCustomVariableValueType::time:
        title = QStringLiteral("Time");
        break;
    case SetCustomVariableValueType::application:
        title = QStringLiteral("Application");
        break;
    case SetCustomVariableValueType::image:
        title = QStringLiteral("Image");
        break;
    }
    return RuleValueOption{rawValue(type), title, std::nullopt, title.toLower()};
}

std::optional<RuleValueType> setCustomVariableRuleValueType(SetCustomVariableValueType type) {
    switch (type) {
    case SetCustomVariableValueType::number:
        return RuleValueType::number;
    case SetCustomVariableValueType::boolean:
        return RuleValueType::boolean;
    case SetCustomVariableValueType::date:
        return RuleValueType::date;
    case SetCustomVariableValueType::time:
        return RuleValueType::time;
    case SetCustomVariableValueType::application:
        return RuleValueType::application;
    case SetCustomVariableValueType::text:
    case SetCustomVariableValueType::image:
        break;
    }
    return std::nullopt;
}

} // namespace mivo
