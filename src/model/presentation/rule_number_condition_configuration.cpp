#include "model/presentation/rule_number_condition_configuration.h"

#include "shared/localization.h"

namespace mivo {

namespace {
using Part = RuleComponentDescriptionPart;
}

std::optional<RuleNumberConditionConfiguration>
RuleNumberConditionConfiguration::make(const RuleValueSchema& schema, const RuleComponentValue& value) {
    if (!schema.fields) {
        return std::nullopt;
    }
    const QList<RuleValueField>& fields = *schema.fields;
    const auto operatorField = std::find_if(fields.begin(), fields.end(), [](const RuleValueField& field) {
        return !field.schema.options.isEmpty();
    });
    if (operatorField == fields.end()) {
        return std::nullopt;
    }
    const auto valueField = std::find_if(fields.begin(), fields.end(), [&](const RuleValueField& field) {
        return field.id != operatorField->id;
    });
    if (valueField == fields.end()) {
        return std::nullopt;
    }
    const RuleComponentValue::Dictionary entries =
        value.asDictionary() ? *value.asDictionary() : RuleComponentValue::Dictionary{};
    const QString firstOptionKey = operatorField->schema.options.first().key;

    const auto storedOperator = entries.find(operatorField->id);
    const std::optional<RuleComponentValue> operatorValue =
        storedOperator != entries.end() ? std::optional(storedOperator->second) : operatorField->defaultValue;
    const QString* operatorText = operatorValue ? operatorValue->asString() : nullptr;
    const QString* defaultText =
        operatorField->defaultValue ? operatorField->defaultValue->asString() : nullptr;

    const auto storedNumber = entries.find(valueField->id);
    RuleComponentValue conditionValue = storedNumber != entries.end() ? storedNumber->second
                                        : valueField->defaultValue    ? *valueField->defaultValue
                                                                      : RuleComponentValue::null();
    return RuleNumberConditionConfiguration{
        *operatorField, *valueField, operatorText ? *operatorText : firstOptionKey,
        defaultText ? *defaultText : firstOptionKey, std::move(conditionValue)};
}

QString RuleNumberConditionConfiguration::fieldSentenceTitle() const {
    for (const RuleValueOption& option : operatorField.schema.options) {
        if (option.key == operatorKey) {
            return option.localizedSentenceTitle();
        }
    }
    return localizedAppString(QStringLiteral("field.") + operatorField.id + QStringLiteral(".title"),
                              operatorField.title);
}

RuleRenderedParameter numberConditionDescription(const RuleValueSchema& schema,
                                                 const RuleComponentValue& value) {
    const auto configuration = RuleNumberConditionConfiguration::make(schema, value);
    if (!configuration) {
        const QString placeholder =
            localizedAppString(QStringLiteral("value.value"), QStringLiteral("Value"));
        return {{Part::tag(placeholder, false)}, placeholder};
    }
    const bool needsNumber = !configuration->defaultOperatorKey ||
                             configuration->operatorKey != *configuration->defaultOperatorKey;
    QList<Part> parts{Part::tag(configuration->fieldSentenceTitle(), needsNumber)};
    if (needsNumber) {
        const RuleComponentValue& number = configuration->conditionValue;
        const bool isNumber = number.asInteger() || number.asNumber();
        parts.append(
            Part::tag(configuration->valueField.schema.displayText(
                          number, localizedAppString(QStringLiteral("value.zero"), QStringLiteral("0"))),
                      isNumber));
        const auto& unit = configuration->valueField.schema.unit;
        if (unit && unit->symbol) {
            parts.append(Part::text(*unit->symbol));
        }
    }
    return {parts, Part::plainText(parts)};
}

} // namespace mivo
