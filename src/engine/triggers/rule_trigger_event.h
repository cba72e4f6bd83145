#pragma once

#include "engine/records/rule_logger_logged_value.h"
#include "engine/triggers/rule_trigger_subscription_key.h"
#include "model/document/rule_component_key.h"
#include "model/document/rule_component_value.h"

#include <QDateTime>

namespace mivo {

class RuleComponentCatalog;
struct RuleComponentInstance;

/// The named values of one trigger occurrence. Every name is qualified with the producing
/// trigger's component key and a dot ("trigger.system.appearance-changed.appearance"), which
/// is how conditions and actions read them.
struct RuleEventPayload {
    RuleComponentValue::Dictionary values;

    friend bool operator==(const RuleEventPayload&, const RuleEventPayload&) = default;
};

/// The payload names prefixed with `componentKey` and ".", except those that already are.
RuleComponentValue::Dictionary qualifyPayloadKeys(const RuleComponentValue::Dictionary& values,
                                                  const RuleComponentKey& componentKey);

/// One occurrence reported by a provider: a plain value that every run it starts carries.
/// A provider yields one event per subscription key the occurrence satisfies.
struct RuleTriggerEvent {
    RuleComponentKey componentKey;
    RuleTriggerSubscriptionKey subscriptionKey;
    /// When the provider built the event (wall clock).
    QDateTime timestamp;
    RuleEventPayload payload;
    /// What the runtime logs with the trigger: an "event" entry {"source": "providerAsyncStream",
    /// "componentKey", "subscription": the key's log details} and the provider's own entries.
    RuleLoggerDetails diagnosticDetails;

    /// The event every provider yields: `values` qualified with `componentKey`, and the
    /// provider's `details` with the "event" entry laid over them.
    static RuleTriggerEvent make(const RuleComponentKey& componentKey,
                                 const RuleTriggerSubscriptionKey& subscriptionKey,
                                 const QDateTime& timestamp, const RuleComponentValue::Dictionary& values,
                                 RuleLoggerDetails details = {});

    /// Whether `instance` is the trigger that fired the event: of the event's component, with a
    /// configuration whose subscription key is the event's. Only that instance's outputs have
    /// values in the runs the event starts; another instance of the same component has another
    /// configuration and so another key. False for a key that cannot be computed.
    bool isFiredBy(const RuleComponentInstance& instance, const RuleComponentCatalog& catalog) const;
};

} // namespace mivo
