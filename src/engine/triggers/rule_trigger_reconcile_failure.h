#pragma once

#include "engine/records/rule_logger_error_info.h"
#include "engine/triggers/rule_trigger_subscription_key.h"
#include "model/document/rule_component_key.h"
#include "platform/rule_coded_error.h"

#include <QString>
#include <exception>
#include <optional>
#include <source_location>
#include <vector>

namespace mivo {

/// The one failure record of the trigger subscription machinery: a provider that could not
/// take its subscriptions, a key without provider, an ended event stream, a trigger instance
/// that cannot be turned into a key. A value that is also the thrown error. A failure concerns
/// every key of its component unless it names the subscription keys it concerns: a provider
/// that served the other keys of its set names the ones it could not serve. A provider whose
/// keys fail in several ways (two folders missing, a third key unreadable) throws one failure
/// that holds the others (`alongside`), each naming its own keys.
class RuleTriggerReconcileFailure final : public RuleCodedError {
public:
    /// Details: "operation" "reconcileTriggerSubscription", "source" {"provider": component
    /// key}, and with an underlying error "apiReturned" {"status": "failed", "error": its log
    /// details}.
    RuleTriggerReconcileFailure(RuleComponentKey componentKey, QString code, QString message,
                                std::optional<RuleLoggerErrorInfo> underlyingError = std::nullopt);

    /// "provider_not_registered": keys name a component that no provider serves.
    static RuleTriggerReconcileFailure providerNotRegistered(const RuleComponentKey& componentKey);
    /// "provider_stream_ended": a provider's event stream finished before its shutdown.
    static RuleTriggerReconcileFailure providerStreamEnded(const RuleComponentKey& componentKey);
    /// "trigger_definition_unavailable": the instance is not a supported trigger.
    static RuleTriggerReconcileFailure triggerDefinitionUnavailable(const RuleComponentKey& componentKey);
    /// "provider_reconcile_failed": a provider's update threw `error`, which is not a failure
    /// of this kind; its sentence and its description (made at `location`) are kept.
    static RuleTriggerReconcileFailure providerReconcileFailed(const RuleComponentKey& componentKey,
                                                               const std::exception_ptr& error,
                                                               std::source_location location);
    /// "trigger_configuration_invalid" with a provider's own sentence.
    static RuleTriggerReconcileFailure configurationInvalid(const RuleComponentKey& componentKey,
                                                            const QString& message);

    /// The provider or trigger component concerned; how the runtime finds dependent rules.
    const RuleComponentKey& componentKey() const noexcept { return m_componentKey; }
    /// The keys concerned; none: every key of the component.
    const RuleTriggerSubscriptionKeySet& subscriptionKeys() const noexcept { return m_subscriptionKeys; }
    /// The same failure, concerning only `subscriptionKeys` of its component.
    RuleTriggerReconcileFailure concerning(RuleTriggerSubscriptionKeySet subscriptionKeys) const;
    /// The same failure, marked as the system's own answer to the request (a hotkey another
    /// client holds): asking again within moments gets the same answer, so the registry reports
    /// it at once instead of after its retries. The next reconcile asks again.
    RuleTriggerReconcileFailure answeredBySystem() const;
    /// False for a failure `answeredBySystem`.
    bool isWorthRetrying() const noexcept { return m_isWorthRetrying; }
    /// This failure holding `other` (and whatever `other` holds) besides itself.
    RuleTriggerReconcileFailure alongside(RuleTriggerReconcileFailure other) const;
    /// This failure and every one it holds, in order, each holding none.
    std::vector<RuleTriggerReconcileFailure> each() const;
    /// Whether the failure keeps `key` from being served.
    bool concerns(const RuleTriggerSubscriptionKey& key) const;
    const std::optional<RuleLoggerErrorInfo>& underlyingError() const noexcept { return m_underlyingError; }

    friend bool operator==(const RuleTriggerReconcileFailure& left, const RuleTriggerReconcileFailure& right);

private:
    RuleComponentKey m_componentKey;
    std::optional<RuleLoggerErrorInfo> m_underlyingError;
    RuleTriggerSubscriptionKeySet m_subscriptionKeys;
    bool m_isWorthRetrying = true;
    std::vector<RuleTriggerReconcileFailure> m_alongside;
};

} // namespace mivo
