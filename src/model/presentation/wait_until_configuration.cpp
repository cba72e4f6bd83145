#include "model/presentation/wait_until_configuration.h"

#include "model/catalog/action_keys.h"
#include "model/catalog/common_variable_definitions.h"
#include "model/catalog/rule_component_catalog.h"
#include "model/presentation/condition_presentation.h"
#include "model/presentation/rule_available_variable.h"
#include "platform/clock.h"
#include "shared/localization.h"

#include <QHashFunctions>

namespace mivo {

namespace {
const QString kTimeoutDuration = QStringLiteral("timeoutDuration");
const QString kTimeoutUnit = QStringLiteral("timeoutUnit");

} // namespace

QString timeoutUnitRawValue(RuleWaitUntilConfiguration::TimeoutUnit unit) {
    return unit == RuleWaitUntilConfiguration::TimeoutUnit::seconds ? QStringLiteral("seconds")
                                                                    : QStringLiteral("minutes");
}

std::optional<RuleWaitUntilConfiguration::TimeoutUnit> timeoutUnitFromRawValue(const QString& raw) {
    using Unit = RuleWaitUntilConfiguration::TimeoutUnit;
    for (Unit unit : {Unit::seconds, Unit::minutes}) {
        if (raw == timeoutUnitRawValue(unit)) {
            return unit;
        }
    }
    return std::nullopt;
}

size_t qHash(RuleWaitUntilConfiguration::TimeoutUnit unit, size_t seed) noexcept {
    return qHash(timeoutUnitRawValue(unit), seed);
}

std::optional<RuleWaitUntilConfiguration>
RuleWaitUntilConfiguration::decode(const RuleComponentValue::Dictionary& values) {
    auto expression = RuleConditionExpression::fromConfiguration(values);
    if (!expression || expression->variable.source != RuleVariableReference::Source::common) {
        return std::nullopt;
    }
    const auto duration = values.find(kTimeoutDuration);
    if (duration == values.end()) {
        return std::nullopt;
    }
    const auto unitEntry = values.find(kTimeoutUnit);
    const QString* unitText = unitEntry == values.end() ? nullptr : unitEntry->second.asString();
    const auto unit = unitText ? timeoutUnitFromRawValue(*unitText) : std::nullopt;
    if (!unit) {
        return std::nullopt;
    }
    RuleWaitUntilConfiguration configuration;
    configuration.expression = std::move(*expression);
    configuration.timeoutValue = duration->second;
    configuration.timeoutDuration = duration->second.integerValue().value_or(0);
    configuration.timeoutUnit = *unit;
    return configuration;
}

void RuleWaitUntilConfiguration::selectVariable(const RuleAvailableVariable& variable,
                                                RuleComponentValue::Dictionary& values, const Clock& clock) {
    RuleConditionExpression expression;
    expression.variable = variable.reference;
    expression.comparisonOperator =
        variable.schema.operators.isEmpty() ? RuleValueOperator::equals : variable.schema.operators.first();
    if (operatorTakesOperand(expression.comparisonOperator)) {
        expression.operand = defaultOperand(variable.schema, clock.now());
    }
    RuleComponentValue::Dictionary updated = expression.configurationValues();
    for (const QString& key : {kTimeoutDuration, kTimeoutUnit}) {
        if (const auto kept = values.find(key); kept != values.end()) {
            updated.insert_or_assign(key, kept->second);
        }
    }
    // The action waits on common variables only, which have no producer.
    updated.erase(QStringLiteral("producerNodeID"));
    updated.erase(QStringLiteral("producerInstanceID"));
    values = std::move(updated);
}

RuleParameterDefinition RuleWaitUntilConfiguration::variableParameter() {
    QList<RuleValueOption> options;
    for (const RuleVariableDefinition& definition : waitUntilCommonVariableDefinitions()) {
        RuleValueOption option;
        option.key = definition.key;
        option.title = localizedAppString(
            QStringLiteral("variable.") + definition.key + QStringLiteral(".title"), definition.title);
        options.append(option);
    }
    RuleParameterDefinition parameter;
    parameter.id = QStringLiteral("variableKey");
    parameter.title = QStringLiteral("Variable");
    parameter.valueType = RuleValueType::string;
    parameter.schema = RuleValueSchema(RuleValueSchema::Init{.valueType = RuleValueType::string,
                                                             .options = std::move(options),
                                                             .operators = QList<RuleValueOperator>{},
                                                             .display = RuleValueDisplay::menu});
    parameter.isRequired = true;
    return parameter;
}

RuleComponentPresentationDescriptor
RuleWaitUntilConfiguration::descriptionSegments(const RuleComponentInstance& instance,
                                                const RuleComponentCatalog& catalog, const QDateTime& now) {
    QList<RuleParameterDefinition> timeoutParameters;
    const RuleComponentDefinition* definition =
        catalog.definition(RuleComponentKey(ActionKeys::controlWaitUntil));
    if (definition && definition->kind == RuleComponentKind::action) {
        for (const RuleParameterDefinition& parameter : definition->parameters) {
            if (parameter.id == kTimeoutDuration || parameter.id == kTimeoutUnit) {
                timeoutParameters.append(parameter);
            }
        }
    }
    const RuleParameterDefinition variable = variableParameter();
    const RuleComponentValue::Dictionary& values = instance.configuration.values;

    RuleComponentPresentationDescriptor descriptor;
    descriptor.kind = RuleComponentKind::action;
    descriptor.title = QStringLiteral("Wait Until");
    descriptor.segments.append(RuleComponentDescriptionSegment::text(QStringLiteral("Wait until")));
    const auto showVariableAlone = [&] {
        descriptor.segments.append(RuleComponentDescriptionSegment::parameter(variable));
        descriptor.parameters = timeoutParameters;
        descriptor.parameters.append(variable);
    };

    if (const auto expression = RuleConditionExpression::fromConfiguration(values)) {
        RuleComponentInstance condition;
        condition.id = instance.id;
        condition.key = RuleComponentKey(expression->variable.key);
        condition.configuration.values = expression->configurationValues();
        if (const RuleComponentDefinition* definition = catalog.definition(condition.key)) {
            condition.configuration.values =
                catalog.applyingDefaultValues(*definition, std::move(condition.configuration.values), true);
        }
        const auto state = RuleConditionPresentationState::resolve(condition, nullptr, catalog, now);
        const auto sentence =
            state.configured()
                ? conditionDescriptor(condition,
                                      RuleScopedVariable{state.configured()->variable, std::nullopt},
                                      RuleComponentDescriptionSegment::parameter(variable), now)
                : std::nullopt;
        if (sentence) {
            descriptor.segments.append(sentence->segments);
            descriptor.parameters = {variable};
            descriptor.parameters.append(sentence->parameters);
            descriptor.parameters.append(timeoutParameters);
            descriptor.requiredPermissions = sentence->requiredPermissions;
        } else {
            showVariableAlone();
        }
    } else {
        showVariableAlone();
        if (const auto reference = variableReferenceFromConditionConfiguration(values)) {
            descriptor.segments.append(RuleComponentDescriptionSegment::text(QStringLiteral("Condition")));
            for (const RuleVariableDefinition& waitable : waitUntilCommonVariableDefinitions()) {
                if (waitable.key == reference->key) {
                    descriptor.requiredPermissions = waitable.requiredPermissions;
                    break;
                }
            }
        }
    }

    descriptor.segments.append(RuleComponentDescriptionSegment::text(QStringLiteral("for up to")));
    for (const RuleParameterDefinition& parameter : timeoutParameters) {
        descriptor.segments.append(RuleComponentDescriptionSegment::parameter(parameter));
    }
    return descriptor;
}

} // namespace mivo
