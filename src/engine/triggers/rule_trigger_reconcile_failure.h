#pragma once

#include "model/document/rule_component_key.h"
#include "platform/rule_coded_error.h"

#include <QString>

namespace mivo {

/// The one failure record of the trigger subscription machinery: a provider that could not
/// take its subscriptions, a key without provider, an ended event stream, a trigger instance
/// that cannot be turned into a key. A value that is also the thrown error.
class RuleTriggerReconcileFailure final : public RuleCodedError {
public:
    RuleTriggerReconcileFailure(RuleComponentKey componentKey, QString code, QString message);

    /// "provider_not_registered": keys name a component that no provider serves.
    static RuleTriggerReconcileFailure providerNotRegistered(const RuleComponentKey& componentKey);
    /// "provider_stream_ended": a provider's event stream finished before its shutdown.
    static RuleTriggerReconcileFailure providerStreamEnded(const RuleComponentKey& componentKey);
    /// "trigger_definition_unavailable": the instance is not a supported trigger.
    static RuleTriggerReconcileFailure triggerDefinitionUnavailable(const RuleComponentKey& componentKey);
    /// "trigger_configuration_invalid" with a provider's own sentence.
    static RuleTriggerReconcileFailure configurationInvalid(const RuleComponentKey& componentKey,
                                                            const QString& message);

    /// The provider or trigger component concerned; how the runtime finds dependent rules.
    const RuleComponentKey& componentKey() const noexcept { return m_componentKey; }

    friend bool operator==(const RuleTriggerReconcileFailure& left, const RuleTriggerReconcileFailure& right);

private:
    RuleComponentKey m_componentKey;
};

} // namespace mivo
