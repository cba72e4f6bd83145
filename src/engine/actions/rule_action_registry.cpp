#include "engine/actions/rule_action_registry.h"

#include "engine/actions/rule_action_execution_error.h"
#include "model/catalog/action_output_variables.h"
#include "model/presentation/referenced_variables.h"
#include "model/presentation/rule_variable_scope.h"

namespace mivo {

RuleActionRegistry::RuleActionRegistry(const QList<Handler>& handlers, RuleComponentCatalog catalog,
                                       RuleCommonVariableResolver commonVariableResolver,
                                       RuleActionPermissions permissions)
    : m_catalog(std::move(catalog))
    , m_commonVariableResolver(std::move(commonVariableResolver))
    , m_permissions(std::move(permissions)) {
    for (const Handler& handler : handlers) {
        m_handlersByKey.insert_or_assign(handler->componentKey(), handler);
    }
}

RuleActionRegistry::Handler RuleActionRegistry::handler(const RuleComponentKey& key) const {
    const auto found = m_handlersByKey.find(key);
    if (found == m_handlersByKey.end()) {
        throw RuleActionExecutionError::handlerUnavailable(key);
    }
    return found->second;
}

QCoro::Task<RuleTypedConfiguration> RuleActionRegistry::prepareAction(RuleComponentInstance instance,
                                                                      AutomationRule rule) const {
    const RuleComponentKey& key = instance.key;
    const RuleComponentDefinition* definition = m_catalog.definition(key);
    if (definition == nullptr) {
        throw RuleActionExecutionError::definitionUnavailable(key);
    }
    if (definition->kind != RuleComponentKind::action) {
        throw RuleActionExecutionError::invalidDefinitionKind(key, definition->kind);
    }
    if (definition->availability != RuleComponentAvailability::available) {
        throw RuleActionExecutionError::componentUnavailable(key, definition->availability);
    }

    RuleTypedConfiguration typed;
    try {
        typed = RuleTypedConfiguration::make(
            m_catalog.applyingDefaultValues(*definition, instance.configuration.values, false), {},
            definition->parameters);
    } catch (const RuleTypedConfigurationError& error) {
        switch (error.kind()) {
        case RuleTypedConfigurationError::Case::missing:
            throw RuleActionExecutionError::missingRequiredParameter(key, error.parameterID());
        case RuleTypedConfigurationError::Case::invalidCardinality:
            throw RuleActionExecutionError::invalidParameterCardinality(key, error.parameterID());
        case RuleTypedConfigurationError::Case::invalidType:
            throw RuleActionExecutionError::invalidParameterType(
                key, error.parameterID(), error.expectedType() ? rawName(*error.expectedType()) : QString());
        }
        throw;
    }

    // The scope costs a walk of the rule, so it is built only when a parameter names a variable.
    std::optional<RuleVariableScope> scope;
    for (const RuleParameterDefinition& parameter : definition->parameters) {
        if (!referencedVariables(typed.value(parameter.id), parameter).isEmpty()) {
            scope =
                RuleVariableScope::forInstance(instance.id, RuleNodeKind::action, rule.ruleData, m_catalog);
            break;
        }
    }
    const QList<RuleSystemPermissionRequirement> required =
        variableRequiredPermissions(scope ? &*scope : nullptr, *definition, typed.values);
    co_await m_permissions.prepare(required);
    co_await m_permissions.refresh(required);
    const QList<RuleSystemPermissionState> blocking = m_permissions.blockingAction(required);
    if (!blocking.isEmpty()) {
        throw RuleActionExecutionError::permissionUnavailable(blocking.first().requirement);
    }
    co_return typed;
}

bool valueMatchesDeclaredType(const RuleComponentValue& value, RuleValueType declared) {
    using Type = RuleComponentValue::ValueType;
    switch (value.type()) {
    case Type::null:
        return false;
    case Type::integer:
        return declared == RuleValueType::integer || declared == RuleValueType::number;
    default:
        return ruleValueTypeFromRawName(RuleComponentValue::typeName(value.type())) == declared;
    }
}

void RuleActionRegistry::validateOutputs(const RuleComponentValue::Dictionary& outputs,
                                         const RuleComponentInstance& instance, bool checksRequired) const {
    const QList<RuleVariableDefinition> declared =
        outputVariableDefinitions(instance, RuleVariableReference::Source::action);
    for (const auto& [key, value] : outputs) {
        const auto definition = std::find_if(
            declared.begin(), declared.end(),
            [&outputKey = key](const RuleVariableDefinition& each) { return each.key == outputKey; });
        if (definition == declared.end()) {
            throw RuleActionExecutionError::undeclaredOutput(instance.key, key);
        }
        if (!valueMatchesDeclaredType(value, definition->valueType)) {
            throw RuleActionExecutionError::invalidOutputType(instance.key, key, definition->valueType);
        }
    }
    if (!checksRequired) {
        return;
    }
    for (const RuleVariableDefinition& definition : declared) {
        if (definition.isRequired && outputs.find(definition.key) == outputs.end()) {
            throw RuleActionExecutionError::missingRequiredOutput(instance.key, definition.key);
        }
    }
}

} // namespace mivo
