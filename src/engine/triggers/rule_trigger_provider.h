#pragma once

#include "engine/triggers/rule_trigger_event_stream.h"
#include "engine/triggers/rule_trigger_subscription_key.h"
#include "model/document/rule_component_key.h"

#include <memory>
#include <qcoro/qcorotask.h>

namespace mivo {

/// A trigger source: watches one platform facility for one component key and turns what it
/// sees into trigger events. Only the trigger registry calls `update`, `initialRulesDidLoad`
/// and `shutdown`; only the subscription coordinator reads the stream. Main thread only.
class RuleTriggerProvider {
public:
    virtual ~RuleTriggerProvider() = default;

    /// The one component key served; fixed at construction.
    virtual const RuleComponentKey& componentKey() const = 0;

    /// The provider's one stream, made at construction and kept for its whole life. It
    /// finishes only at shutdown; finishing earlier counts as a failure of the provider.
    virtual std::shared_ptr<RuleTriggerEventStream> eventStream() const = 0;

    /// Replaces the provider's subscription set by `subscriptions` (every key of its component,
    /// possibly none): observation starts with a non-empty set, adapts to changes and stops,
    /// releasing platform resources, with an empty one. Afterwards events are yielded only for
    /// keys of the new set. Throws RuleTriggerReconcileFailure (or any error) when the set
    /// cannot be served; the same set may be handed again after a failure.
    virtual QCoro::Task<void> update(RuleTriggerSubscriptionKeySet subscriptions) = 0;

    /// Stops every observation, releases platform resources and finishes the stream; nothing
    /// is yielded afterwards. Called at most once; never throws.
    virtual QCoro::Task<void> shutdown() = 0;
};

/// A provider that must know when the rules stored at launch are loaded and armed.
class RuleInitialLoadAwareTriggerProvider : public RuleTriggerProvider {
public:
    /// Called once the first reload of the stored rules completed; never during shutdown.
    virtual QCoro::Task<void> initialRulesDidLoad() = 0;
};

} // namespace mivo
