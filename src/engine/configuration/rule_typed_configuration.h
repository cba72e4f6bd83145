#pragma once

#include "model/definitions/rule_parameter_definition.h"
#include "model/document/rule_component_value.h"
#include "model/document/rule_value_type.h"
#include "platform/rule_coded_error.h"

#include <QList>
#include <QString>
#include <optional>

namespace mivo {

/// Why a configuration could not be typed; names the offending parameter.
class RuleTypedConfigurationError final : public RuleCodedError {
public:
    enum class Case { missing, invalidCardinality, invalidType };

    static RuleTypedConfigurationError missing(const QString& parameterID);
    static RuleTypedConfigurationError invalidCardinality(const QString& parameterID);
    static RuleTypedConfigurationError invalidType(const QString& parameterID, RuleValueType expected);

    Case kind() const noexcept { return m_kind; }
    const QString& parameterID() const noexcept { return m_parameterID; }
    /// Set for `invalidType` only.
    std::optional<RuleValueType> expectedType() const noexcept { return m_expectedType; }

private:
    RuleTypedConfigurationError(Case kind, QString parameterID, std::optional<RuleValueType> expected);

    Case m_kind;
    QString m_parameterID;
    std::optional<RuleValueType> m_expectedType;
};

/// A component instance's configuration laid over defaults and checked against its parameter
/// definitions: the one form in which triggers, conditions and actions read their values.
/// A plain value; build it on any thread.
struct RuleTypedConfiguration {
    /// Every merged entry, including ids that no definition declares.
    RuleComponentValue::Dictionary values;

    /// `configured` laid over `defaults`, then each parameter in list order checked for
    /// cardinality (arrays only), type and presence. Throws the first RuleTypedConfigurationError
    /// found. Callers that complete stored values with the catalogue's defaults first pass
    /// empty `defaults`.
    static RuleTypedConfiguration make(const RuleComponentValue::Dictionary& configured,
                                       const RuleComponentValue::Dictionary& defaults,
                                       const QList<RuleParameterDefinition>& parameters);

    /// The value under `id`, or nullptr.
    const RuleComponentValue* value(const QString& id) const;

    friend bool operator==(const RuleTypedConfiguration&, const RuleTypedConfiguration&) = default;
};

} // namespace mivo
