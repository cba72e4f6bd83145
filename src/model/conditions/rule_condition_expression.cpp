#include "model/conditions/rule_condition_expression.h"

#include "model/document/rule_component_key.h"
#include "model/json/json_coding.h"
#include "shared/localization.h"

namespace mivo {

using namespace Qt::StringLiterals;

namespace {

using Source = RuleVariableReference::Source;

const QString kVariableSource = u"variableSource"_s;
const QString kVariableKey = u"variableKey"_s;
const QString kProducerNodeID = u"producerNodeID"_s;
const QString kProducerInstanceID = u"producerInstanceID"_s;
const QString kOperator = u"operator"_s;
const QString kOperand = u"operand"_s;

std::optional<QUuid> idEntry(const RuleValueLookup& lookup, const QString& key) {
    const RuleComponentValue* value = lookup(key);
    const QString* text = value ? value->asString() : nullptr;
    return text ? referenceIdFromText(*text) : std::nullopt;
}

} // namespace

RuleValueLookup valueLookup(const RuleComponentValue::Dictionary& values) {
    return [&values](const QString& key) -> const RuleComponentValue* {
        const auto found = values.find(key);
        return found == values.end() ? nullptr : &found->second;
    };
}

std::optional<RuleVariableReference> variableReferenceFromValueLookup(const RuleValueLookup& lookup) {
    const RuleComponentValue* sourceValue = lookup(kVariableSource);
    const QString* sourceText = sourceValue ? sourceValue->asString() : nullptr;
    const auto source = sourceText ? variableSourceFromRawValue(*sourceText) : std::nullopt;
    if (!source) {
        return std::nullopt;
    }
    const RuleComponentValue* keyValue = lookup(kVariableKey);
    const auto key = keyValue ? trimmedString(*keyValue) : std::nullopt;
    if (!key) {
        return std::nullopt;
    }
    RuleVariableReference reference;
    reference.source = *source;
    reference.key = RuleComponentKey::currentKey(*key);
    if (*source == Source::common) {
        // A common variable has no producer: an id key of any value makes the map no reference.
        if (lookup(kProducerNodeID) || lookup(kProducerInstanceID)) {
            return std::nullopt;
        }
        return reference;
    }
    reference.producerNodeID = idEntry(lookup, kProducerNodeID);
    reference.producerInstanceID = idEntry(lookup, kProducerInstanceID);
    if (!reference.producerNodeID || !reference.producerInstanceID) {
        return std::nullopt;
    }
    return reference;
}

std::optional<RuleVariableReference>
variableReferenceFromConditionConfiguration(const RuleComponentValue::Dictionary& values) {
    return variableReferenceFromValueLookup(valueLookup(values));
}

std::optional<RuleVariableReference>
variableReferenceFromConditionInstance(const RuleComponentInstance& instance) {
    auto reference = variableReferenceFromConditionConfiguration(instance.configuration.values);
    if (!reference || reference->key != instance.key.rawValue()) {
        return std::nullopt;
    }
    return reference;
}

std::optional<RuleConditionExpression>
RuleConditionExpression::fromValueLookup(const RuleValueLookup& lookup) {
    auto reference = variableReferenceFromValueLookup(lookup);
    if (!reference) {
        return std::nullopt;
    }
    const RuleComponentValue* operatorValue = lookup(kOperator);
    const QString* operatorText = operatorValue ? operatorValue->asString() : nullptr;
    const auto op = operatorText ? ruleValueOperatorFromRawValue(*operatorText) : std::nullopt;
    if (!op) {
        return std::nullopt;
    }
    RuleConditionExpression expression{std::move(*reference), *op, std::nullopt};
    if (const RuleComponentValue* operand = lookup(kOperand)) {
        expression.operand = *operand;
    }
    return expression;
}

std::optional<RuleConditionExpression>
RuleConditionExpression::fromConfiguration(const RuleComponentValue::Dictionary& values) {
    return fromValueLookup(valueLookup(values));
}

std::optional<RuleConditionExpression>
RuleConditionExpression::fromInstance(const RuleComponentInstance& instance) {
    auto expression = fromConfiguration(instance.configuration.values);
    if (!expression || expression->variable.key != instance.key.rawValue()) {
        return std::nullopt;
    }
    return expression;
}

RuleComponentValue::Dictionary RuleConditionExpression::configurationValues() const {
    RuleComponentValue::Dictionary values;
    values.emplace(kVariableSource, RuleComponentValue::string(variableSourceRawValue(variable.source)));
    values.emplace(kVariableKey, RuleComponentValue::string(variable.key));
    values.emplace(kOperator, RuleComponentValue::string(rawValue(comparisonOperator)));
    if (variable.producerNodeID) {
        values.emplace(kProducerNodeID, RuleComponentValue::string(uuidText(*variable.producerNodeID)));
    }
    if (variable.producerInstanceID) {
        values.emplace(kProducerInstanceID,
                       RuleComponentValue::string(uuidText(*variable.producerInstanceID)));
    }
    if (operand) {
        values.emplace(kOperand, *operand);
    }
    return values;
}

std::optional<RuleValueOperator>
RuleConditionExpression::supportedOperator(const RuleValueSchema& schema) const {
    if (schema.operators.contains(comparisonOperator)) {
        return comparisonOperator;
    }
    if (schema == RuleValueSchema::weekdaySet() || schema == RuleValueSchema::monthSet()) {
        return RuleValueOperator::isAnyOf;
    }
    return std::nullopt;
}

const QList<RuleParameterDefinition>& RuleConditionExpression::parameterDefinitions() {
    static const QList<RuleParameterDefinition> definitions = [] {
        const auto parameter = [](const QString& id, const QString& title, bool isRequired) {
            RuleParameterDefinition definition;
            definition.id = id;
            definition.title = title;
            definition.valueType = RuleValueType::string;
            definition.schema = RuleValueSchema::text();
            definition.isRequired = isRequired;
            return definition;
        };
        const std::map<QString, QStringList> needsProducer{{kVariableSource, {u"trigger"_s, u"action"_s}}};
        QStringList comparingOperators;
        for (RuleValueOperator op : allRuleValueOperators()) {
            if (op != RuleValueOperator::isTrue && op != RuleValueOperator::isFalse &&
                op != RuleValueOperator::exists && op != RuleValueOperator::isEmpty) {
                comparingOperators.append(rawValue(op));
            }
        }
        RuleParameterDefinition producerNode = parameter(kProducerNodeID, u"Producer Node"_s, false);
        producerNode.requiredWhen = needsProducer;
        RuleParameterDefinition producerInstance =
            parameter(kProducerInstanceID, u"Producer Instance"_s, false);
        producerInstance.requiredWhen = needsProducer;
        RuleParameterDefinition operand =
            parameter(kOperand, localizedAppString(u"value.value"_s, u"Value"_s), false);
        operand.requiredWhen = {{kOperator, comparingOperators}};
        operand.acceptsAnyValueType = true;
        return QList<RuleParameterDefinition>{
            parameter(kVariableSource, u"Variable Source"_s, true),
            parameter(kVariableKey, u"Variable"_s, true),
            producerNode,
            producerInstance,
            parameter(kOperator, u"Condition Option"_s, true),
            operand,
        };
    }();
    return definitions;
}

bool operatorTakesOperand(RuleValueOperator comparisonOperator) {
    switch (comparisonOperator) {
    case RuleValueOperator::isTrue:
    case RuleValueOperator::isFalse:
    case RuleValueOperator::exists:
    case RuleValueOperator::isEmpty:
        return false;
    default:
        return true;
    }
}

RuleComponentValue defaultOperand(const RuleValueSchema& schema, const QDateTime& now) {
    if (!schema.options.isEmpty()) {
        return RuleComponentValue::string(schema.options.first().key);
    }
    switch (schema.valueType) {
    case RuleValueType::application:
        return RuleComponentValue::application(RuleApplicationReference{});
    case RuleValueType::array:
        return RuleComponentValue::array({});
    case RuleValueType::boolean:
        return RuleComponentValue::boolean(false);
    case RuleValueType::integer:
        return RuleComponentValue::integer(0);
    case RuleValueType::number:
        return RuleComponentValue::number(0.0);
    case RuleValueType::string:
        return RuleComponentValue::string(QString());
    case RuleValueType::stringList:
        return RuleComponentValue::stringList({});
    case RuleValueType::date:
        if (schema.display == RuleValueDisplay::dateTimePicker) {
            return RuleComponentValue::date(wholeSeconds(now));
        }
        // startOfDay knows the days that begin after midnight (a time-zone change at 00:00).
        return RuleComponentValue::date(now.toLocalTime().date().startOfDay().toUTC());
    case RuleValueType::time:
        return RuleComponentValue::time(wholeSeconds(now));
    case RuleValueType::dictionary:
        return RuleComponentValue::dictionary({});
    }
    return RuleComponentValue::string(QString());
}

} // namespace mivo
