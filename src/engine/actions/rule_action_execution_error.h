#pragma once

#include "model/definitions/rule_component_kind.h"
#include "model/document/rule_component_key.h"
#include "model/document/rule_value_type.h"
#include "platform/rule_coded_error.h"
#include "shared/rule_system_permission_requirement.h"

#include <QString>
#include <optional>

namespace mivo {

/// The engine's own failures around an action step: dispatch (definition, support,
/// configuration, permissions, handler) and the check of the outputs a handler returned.
/// The sentence of every case is its code.
class RuleActionExecutionError final : public RuleCodedError {
public:
    enum class Case {
        definitionUnavailable,
        invalidDefinitionKind,
        componentUnavailable,
        handlerUnavailable,
        missingRequiredParameter,
        invalidParameterCardinality,
        invalidParameterType,
        permissionUnavailable,
        missingRequiredOutput,
        undeclaredOutput,
        invalidOutputType,
    };

    static RuleActionExecutionError definitionUnavailable(const RuleComponentKey& key);
    static RuleActionExecutionError invalidDefinitionKind(const RuleComponentKey& key,
                                                          RuleComponentKind actualKind);
    static RuleActionExecutionError componentUnavailable(const RuleComponentKey& key,
                                                         RuleComponentAvailability availability);
    static RuleActionExecutionError handlerUnavailable(const RuleComponentKey& key);
    static RuleActionExecutionError missingRequiredParameter(const RuleComponentKey& key,
                                                             const QString& parameterID);
    static RuleActionExecutionError invalidParameterCardinality(const RuleComponentKey& key,
                                                                const QString& parameterID);
    /// `expected` is the expected type's name.
    static RuleActionExecutionError invalidParameterType(const RuleComponentKey& key,
                                                         const QString& parameterID, const QString& expected);
    static RuleActionExecutionError permissionUnavailable(RuleSystemPermissionRequirement permission);
    static RuleActionExecutionError missingRequiredOutput(const RuleComponentKey& key,
                                                          const QString& variableKey);
    static RuleActionExecutionError undeclaredOutput(const RuleComponentKey& key, const QString& variableKey);
    static RuleActionExecutionError invalidOutputType(const RuleComponentKey& key, const QString& variableKey,
                                                      RuleValueType expected);

    /// The stable code of a case ("action_unavailable" for `componentUnavailable`).
    static QString codeOf(Case kind);

    Case kind() const noexcept { return m_kind; }
    /// Set for every case but `permissionUnavailable`.
    const std::optional<RuleComponentKey>& componentKey() const noexcept { return m_componentKey; }
    std::optional<RuleComponentKind> actualKind() const noexcept { return m_actualKind; }
    std::optional<RuleComponentAvailability> availability() const noexcept { return m_availability; }
    /// The parameter id or, for the output cases, the output's variable key.
    const QString& name() const noexcept { return m_name; }
    /// The expected parameter type's name, or the declared output type's raw name.
    const QString& expected() const noexcept { return m_expected; }
    std::optional<RuleSystemPermissionRequirement> permission() const noexcept { return m_permission; }

private:
    explicit RuleActionExecutionError(Case kind);

    Case m_kind;
    std::optional<RuleComponentKey> m_componentKey;
    std::optional<RuleComponentKind> m_actualKind;
    std::optional<RuleComponentAvailability> m_availability;
    QString m_name;
    QString m_expected;
    std::optional<RuleSystemPermissionRequirement> m_permission;
};

} // namespace mivo
