#include "model/conditions/condition_presentation.h"

#include "shared/localization.h"

namespace mivo {

const QSet<QString>& conditionTemplatePlaceholders() {
    static const QSet<QString> names{QStringLiteral("subject"), QStringLiteral("source"),
                                     QStringLiteral("prefix"), QStringLiteral("operator"),
                                     QStringLiteral("operand")};
    return names;
}

QString operandKindTitle(std::optional<RuleValueOperator> comparisonOperator, const RuleValueSchema& schema) {
    const auto text = [](const char* key, const char* english) {
        return localizedAppString(QString::fromLatin1(key), QString::fromLatin1(english));
    };
    if (comparisonOperator == RuleValueOperator::matchesRegex) {
        return text("value.regular-expression", "Regular Expression");
    }
    switch (schema.valueType) {
    case RuleValueType::application:
        return text("value.application", "Application");
    case RuleValueType::boolean:
        return text("value.option", "Option");
    case RuleValueType::string:
        return schema.options.isEmpty() ? text("value.text", "Text") : text("value.option", "Option");
    case RuleValueType::date:
        return schema.display == RuleValueDisplay::dateTimePicker
                   ? text("value.date-and-time", "Date and Time")
                   : text("value.date", "Date");
    case RuleValueType::integer:
    case RuleValueType::number:
        return schema.unit == RuleValueSchema::percentage().unit ? text("value.percentage", "Percentage")
                                                                 : text("value.number", "Number");
    case RuleValueType::time:
        return text("value.time", "Time");
    case RuleValueType::array:
    case RuleValueType::stringList:
    case RuleValueType::dictionary:
        return text("value.text", "Text");
    }
    return text("value.text", "Text");
}

bool needsConditionPrefix(const RuleValueSchema& schema, RuleValueOperator comparisonOperator) {
    // Dates and times carry "is" in their (in)equality phrases ("is", "is not"), and no other
    // schema gives those two operators a prefix either.
    Q_UNUSED(schema);
    switch (comparisonOperator) {
    case RuleValueOperator::equals:
    case RuleValueOperator::notEquals:
        return false;
    case RuleValueOperator::lessThan:
    case RuleValueOperator::lessThanOrEqual:
    case RuleValueOperator::greaterThan:
    case RuleValueOperator::greaterThanOrEqual:
    case RuleValueOperator::isTrue:
    case RuleValueOperator::isFalse:
    case RuleValueOperator::exists:
        return true;
    default:
        break;
    }
    return false;
}

RuleComponentUnavailablePresentation unreadableConditionPresentation() {
    return *RuleComponentSupportState::unknown().unavailablePresentation(RuleComponentKind::condition);
}

} // namespace mivo
