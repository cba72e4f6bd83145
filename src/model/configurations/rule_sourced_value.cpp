#include "model/configurations/rule_sourced_value.h"

#include "model/configurations/configuration_fields.h"

namespace mivo {

namespace {

const QString kSource = QStringLiteral("source");

const detail::Dictionary* sourcedDictionary(const RuleComponentValue& value, QStringView source) {
    const detail::Dictionary* dictionary = detail::dictionaryOf(value);
    if (!dictionary) {
        return nullptr;
    }
    const std::optional<QString> text = detail::rawText(*dictionary, kSource);
    return text && *text == source ? dictionary : nullptr;
}

} // namespace

std::optional<RuleVariableReference> sourcedVariableReference(const RuleComponentValue& value) {
    const detail::Dictionary* dictionary = sourcedDictionary(value, u"variable");
    if (!dictionary) {
        return std::nullopt;
    }
    const RuleComponentValue* variable = detail::entry(*dictionary, QStringLiteral("variable"));
    return variable ? RuleVariableReference::fromComponentValue(*variable) : std::nullopt;
}

std::optional<double> sourcedNumber(const RuleComponentValue& value) {
    if (const double* number = value.asNumber()) {
        return *number;
    }
    if (const qint64* integer = value.asInteger()) {
        return static_cast<double>(*integer);
    }
    const detail::Dictionary* dictionary = sourcedDictionary(value, u"number");
    return dictionary ? detail::numberEntry(*dictionary, QStringLiteral("number")) : std::nullopt;
}

RuleComponentValue sourcedComponentValueForEditor(const RuleVariableReference& reference) {
    return RuleComponentValue::dictionary({
        {kSource, RuleComponentValue::string(QStringLiteral("variable"))},
        {QStringLiteral("variable"), RuleVariableReference::componentValue(reference)},
    });
}

} // namespace mivo
