#include "model/configurations/rule_text_composition.h"

#include "model/configurations/configuration_fields.h"

#include <charconv>
#include <cmath>

namespace mivo {

namespace {

const QString kSource = QStringLiteral("source");
const QString kText = QStringLiteral("text");

QString charsText(double number, std::chars_format format) {
    char buffer[64];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, number, format);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

} // namespace

RuleTextFragment RuleTextFragment::fromComponentValue(const RuleComponentValue& value) {
    const detail::Dictionary* dictionary = detail::dictionaryOf(value);
    if (!dictionary) {
        return {};
    }
    RuleTextFragment fragment;
    if (detail::trimmedText(*dictionary, kSource) == QStringLiteral("variable")) {
        fragment.source = RuleTextFragmentSource::variable;
    }
    fragment.customText = detail::rawText(*dictionary, kText).value_or(QString());
    fragment.variable = RuleVariableReference::fromComponentValue(value);
    return fragment;
}

RuleComponentValue RuleTextFragment::componentValue() const {
    detail::Dictionary entries{{kSource, RuleComponentValue::string(rawValue(source))}};
    switch (source) {
    case RuleTextFragmentSource::customText:
        entries.emplace(kText, RuleComponentValue::string(customText));
        break;
    case RuleTextFragmentSource::variable:
        detail::insertReference(entries, variable);
        break;
    }
    return RuleComponentValue::dictionary(std::move(entries));
}

bool RuleTextFragment::isConfigured() const {
    switch (source) {
    case RuleTextFragmentSource::customText:
        return !customText.isEmpty();
    case RuleTextFragmentSource::variable: {
        if (!variable || variable->key.trimmed().isEmpty()) {
            return false;
        }
        const bool hasNode = variable->producerNodeID.has_value();
        const bool hasInstance = variable->producerInstanceID.has_value();
        // A common variable belongs to no producer; one that names a producer is damaged.
        return variable->source == RuleVariableReference::Source::common ? !hasNode && !hasInstance
                                                                         : hasNode && hasInstance;
    }
    }
    return false;
}

const RuleComponentValue& RuleTextFragment::defaultComponentValue() {
    static const RuleComponentValue value = RuleTextFragment{}.componentValue();
    return value;
}

RuleTextComposition RuleTextComposition::fromComponentValue(const RuleComponentValue& value) {
    RuleTextComposition composition;
    if (const RuleComponentValue::Array* elements = value.asArray()) {
        composition.fragments.reserve(elements->size());
        for (const RuleComponentValue& element : *elements) {
            composition.fragments.push_back(RuleTextFragment::fromComponentValue(element));
        }
    }
    return composition;
}

RuleComponentValue RuleTextComposition::componentValue() const {
    RuleComponentValue::Array elements;
    elements.reserve(fragments.size());
    for (const RuleTextFragment& fragment : fragments) {
        elements.push_back(fragment.componentValue());
    }
    return RuleComponentValue::array(std::move(elements));
}

std::vector<RuleVariableReference> RuleTextComposition::variableReferences() const {
    std::vector<RuleVariableReference> references;
    for (const RuleTextFragment& fragment : fragments) {
        if (fragment.source == RuleTextFragmentSource::variable && fragment.variable) {
            references.push_back(*fragment.variable);
        }
    }
    return references;
}

const RuleComponentValue& RuleTextComposition::defaultComponentValue() {
    static const RuleComponentValue value = RuleTextComposition{{RuleTextFragment{}}}.componentValue();
    return value;
}

bool textFragmentsAreConfigured(RuleValueCardinality cardinality, bool isRequired,
                                const std::vector<RuleTextFragment>& fragments) {
    if (isRequired && fragments.empty()) {
        return false;
    }
    if (cardinality != RuleValueCardinality::multiple && fragments.size() > 1) {
        return false;
    }
    return std::all_of(fragments.cbegin(), fragments.cend(),
                       [](const RuleTextFragment& fragment) { return fragment.isConfigured(); });
}

QString numberText(double number) {
    if (std::isnan(number)) {
        return QStringLiteral("nan");
    }
    if (std::isinf(number)) {
        return number > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    }
    constexpr double kTwoToThe63 = 9223372036854775808.0;
    const bool isWhole = number == std::trunc(number);
    if (isWhole && number >= -kTwoToThe63 && number < kTwoToThe63) {
        return QString::number(static_cast<qint64>(number));
    }
    if (isWhole || std::fabs(number) < 0.0001) {
        return charsText(number, std::chars_format::scientific);
    }
    return charsText(number, std::chars_format::fixed);
}

std::optional<QString> textValue(const RuleComponentValue& value, const RuleValueSchema& schema) {
    using ValueType = RuleComponentValue::ValueType;
    switch (value.type()) {
    case ValueType::application: {
        const RuleApplicationReference& application = *value.asApplication();
        if (application.name) {
            return application.name;
        }
        if (application.bundleIdentifier) {
            return application.bundleIdentifier;
        }
        return application.path;
    }
    case ValueType::boolean:
        return *value.asBoolean() ? QStringLiteral("true") : QStringLiteral("false");
    case ValueType::integer:
        return numberText(static_cast<double>(*value.asInteger()));
    case ValueType::number:
        return numberText(*value.asNumber());
    case ValueType::string:
        return *value.asString();
    case ValueType::stringList:
        return value.asStringList()->join(u'\n');
    case ValueType::date:
        return value.asDate()->toLocalTime().toString(schema.display == RuleValueDisplay::dateTimePicker
                                                          ? QStringLiteral("yyyy-MM-dd HH:mm:ss")
                                                          : QStringLiteral("yyyy-MM-dd"));
    case ValueType::time:
        return value.asTime()->toLocalTime().toString(QStringLiteral("HH:mm:ss"));
    case ValueType::array:
    case ValueType::dictionary:
    case ValueType::null:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace mivo
