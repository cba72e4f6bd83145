#include "engine/configuration/rule_typed_configuration.h"

#include "model/configurations/rule_sourced_value.h"
#include "model/definitions/parameter_requirements.h"

#include <algorithm>

namespace mivo {

namespace {

using Dictionary = RuleComponentValue::Dictionary;

QString codeOf(RuleTypedConfigurationError::Case kind) {
    switch (kind) {
    case RuleTypedConfigurationError::Case::missing:
        return QStringLiteral("configuration_value_missing");
    case RuleTypedConfigurationError::Case::invalidCardinality:
        return QStringLiteral("configuration_cardinality_invalid");
    case RuleTypedConfigurationError::Case::invalidType:
        return QStringLiteral("configuration_type_invalid");
    }
    Q_UNREACHABLE();
}

QString messageOf(RuleTypedConfigurationError::Case kind, const QString& id,
                  std::optional<RuleValueType> expected) {
    switch (kind) {
    case RuleTypedConfigurationError::Case::missing:
        return QStringLiteral("Missing required configuration value: ") + id;
    case RuleTypedConfigurationError::Case::invalidCardinality:
        return QStringLiteral("Invalid configuration cardinality for ") + id;
    case RuleTypedConfigurationError::Case::invalidType:
        return QStringLiteral("Invalid configuration type for ") + id + QStringLiteral(", expected ") +
               rawName(*expected);
    }
    Q_UNREACHABLE();
}

bool isBlank(const QString& text) { return text.trimmed().isEmpty(); }

// Unlike RuleComponentValue::isEmptyValue, an application reference always counts: the runtime
// leaves judging an unspecified application to the component that reads it.
bool isFilled(const RuleComponentValue& value) {
    using ValueType = RuleComponentValue::ValueType;
    switch (value.type()) {
    case ValueType::null:
        return false;
    case ValueType::array:
        return !value.asArray()->empty();
    case ValueType::dictionary:
        return !value.asDictionary()->empty();
    case ValueType::string:
        return !isBlank(*value.asString());
    case ValueType::stringList: {
        const QStringList& items = *value.asStringList();
        return std::any_of(items.cbegin(), items.cend(), [](const QString& item) { return !isBlank(item); });
    }
    default:
        return true;
    }
}

bool matchesParameter(const RuleComponentValue& value, const RuleParameterDefinition& parameter) {
    if (parameter.acceptsAnyValueType) {
        return true;
    }
    if (parameter.valueType == RuleValueType::number && sourcedVariableReference(value)) {
        return true;
    }
    // Stricter than RuleComponentValue::matches: a number does not pass as an integer.
    if (value.type() == RuleComponentValue::ValueType::integer) {
        return parameter.valueType == RuleValueType::integer || parameter.valueType == RuleValueType::number;
    }
    return value.type() != RuleComponentValue::ValueType::number
               ? value.matches(parameter.valueType)
               : parameter.valueType == RuleValueType::number;
}

} // namespace

RuleTypedConfigurationError::RuleTypedConfigurationError(Case kind, QString parameterID,
                                                         std::optional<RuleValueType> expected)
    : RuleCodedError(codeOf(kind), messageOf(kind, parameterID, expected))
    , m_kind(kind)
    , m_parameterID(std::move(parameterID))
    , m_expectedType(expected) {}

RuleTypedConfigurationError RuleTypedConfigurationError::missing(const QString& parameterID) {
    return {Case::missing, parameterID, std::nullopt};
}

RuleTypedConfigurationError RuleTypedConfigurationError::invalidCardinality(const QString& parameterID) {
    return {Case::invalidCardinality, parameterID, std::nullopt};
}

RuleTypedConfigurationError RuleTypedConfigurationError::invalidType(const QString& parameterID,
                                                                     RuleValueType expected) {
    return {Case::invalidType, parameterID, expected};
}

RuleTypedConfiguration RuleTypedConfiguration::make(const Dictionary& configured, const Dictionary& defaults,
                                                    const QList<RuleParameterDefinition>& parameters) {
    Dictionary merged = defaults;
    for (const auto& [id, value] : configured) {
        merged.insert_or_assign(id, value);
    }
    for (const RuleParameterDefinition& parameter : parameters) {
        const auto found = merged.find(parameter.id);
        const RuleComponentValue* value = found == merged.end() ? nullptr : &found->second;
        if (value && !satisfiesCardinality(parameter, merged)) {
            throw RuleTypedConfigurationError::invalidCardinality(parameter.id);
        }
        if (value && !value->isNull() && !matchesParameter(*value, parameter)) {
            throw RuleTypedConfigurationError::invalidType(parameter.id, parameter.valueType);
        }
        if (isParameterRequired(parameter, merged) && !(value && isFilled(*value))) {
            throw RuleTypedConfigurationError::missing(parameter.id);
        }
    }
    return RuleTypedConfiguration{std::move(merged)};
}

const RuleComponentValue* RuleTypedConfiguration::value(const QString& id) const {
    const auto found = values.find(id);
    return found == values.end() ? nullptr : &found->second;
}

} // namespace mivo
