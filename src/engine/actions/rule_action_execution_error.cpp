#include "engine/actions/rule_action_execution_error.h"

namespace mivo {

QString RuleActionExecutionError::codeOf(Case kind) {
    switch (kind) {
    case Case::definitionUnavailable:
        return QStringLiteral("action_definition_unavailable");
    case Case::invalidDefinitionKind:
        return QStringLiteral("action_invalid_definition_kind");
    case Case::componentUnavailable:
        return QStringLiteral("action_unavailable");
    case Case::handlerUnavailable:
        return QStringLiteral("action_handler_unavailable");
    case Case::missingRequiredParameter:
        return QStringLiteral("action_missing_parameter");
    case Case::invalidParameterCardinality:
        return QStringLiteral("action_invalid_parameter_cardinality");
    case Case::invalidParameterType:
        return QStringLiteral("action_invalid_parameter_type");
    case Case::permissionUnavailable:
        return QStringLiteral("action_permission_unavailable");
    case Case::missingRequiredOutput:
        return QStringLiteral("action_missing_required_output");
    case Case::undeclaredOutput:
        return QStringLiteral("action_undeclared_output");
    case Case::invalidOutputType:
        return QStringLiteral("action_invalid_output");
    }
    return {};
}

RuleActionExecutionError::RuleActionExecutionError(Case kind)
    : RuleCodedError(codeOf(kind), codeOf(kind))
    , m_kind(kind) {}

RuleActionExecutionError RuleActionExecutionError::definitionUnavailable(const RuleComponentKey& key) {
    RuleActionExecutionError error(Case::definitionUnavailable);
    error.m_componentKey = key;
    return error;
}

RuleActionExecutionError RuleActionExecutionError::invalidDefinitionKind(const RuleComponentKey& key,
                                                                         RuleComponentKind actualKind) {
    RuleActionExecutionError error(Case::invalidDefinitionKind);
    error.m_componentKey = key;
    error.m_actualKind = actualKind;
    return error;
}

RuleActionExecutionError
RuleActionExecutionError::componentUnavailable(const RuleComponentKey& key,
                                               RuleComponentAvailability availability) {
    RuleActionExecutionError error(Case::componentUnavailable);
    error.m_componentKey = key;
    error.m_availability = availability;
    return error;
}

RuleActionExecutionError RuleActionExecutionError::handlerUnavailable(const RuleComponentKey& key) {
    RuleActionExecutionError error(Case::handlerUnavailable);
    error.m_componentKey = key;
    return error;
}

RuleActionExecutionError RuleActionExecutionError::missingRequiredParameter(const RuleComponentKey& key,
                                                                            const QString& parameterID) {
    RuleActionExecutionError error(Case::missingRequiredParameter);
    error.m_componentKey = key;
    error.m_name = parameterID;
    return error;
}

RuleActionExecutionError RuleActionExecutionError::invalidParameterCardinality(const RuleComponentKey& key,
                                                                               const QString& parameterID) {
    RuleActionExecutionError error(Case::invalidParameterCardinality);
    error.m_componentKey = key;
    error.m_name = parameterID;
    return error;
}

RuleActionExecutionError RuleActionExecutionError::invalidParameterType(const RuleComponentKey& key,
                                                                        const QString& parameterID,
                                                                        const QString& expected) {
    RuleActionExecutionError error(Case::invalidParameterType);
    error.m_componentKey = key;
    error.m_name = parameterID;
    error.m_expected = expected;
    return error;
}

RuleActionExecutionError
RuleActionExecutionError::permissionUnavailable(RuleSystemPermissionRequirement permission) {
    RuleActionExecutionError error(Case::permissionUnavailable);
    error.m_permission = permission;
    return error;
}

RuleActionExecutionError RuleActionExecutionError::missingRequiredOutput(const RuleComponentKey& key,
                                                                         const QString& variableKey) {
    RuleActionExecutionError error(Case::missingRequiredOutput);
    error.m_componentKey = key;
    error.m_name = variableKey;
    return error;
}

RuleActionExecutionError RuleActionExecutionError::undeclaredOutput(const RuleComponentKey& key,
                                                                    const QString& variableKey) {
    RuleActionExecutionError error(Case::undeclaredOutput);
    error.m_componentKey = key;
    error.m_name = variableKey;
    return error;
}

RuleActionExecutionError RuleActionExecutionError::invalidOutputType(const RuleComponentKey& key,
                                                                     const QString& variableKey,
                                                                     RuleValueType expected) {
    RuleActionExecutionError error(Case::invalidOutputType);
    error.m_componentKey = key;
    error.m_name = variableKey;
    error.m_expected = rawName(expected);
    return error;
}

} // namespace mivo
