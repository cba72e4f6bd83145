#pragma once

#include "engine/triggers/rule_trigger_provider.h"
#include "engine/triggers/rule_trigger_reconcile_outcome.h"
#include "platform/async_event.h"
#include "platform/cancellation_token.h"
#include "platform/clock.h"

#include <QHash>
#include <QSet>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace mivo {

/// Owns every trigger provider of the engine and is the only caller of their `update`,
/// `initialRulesDidLoad` and `shutdown`. Given every subscription key of the armed rules it
/// hands each provider the keys of its component, retries a failing provider after the retry
/// delays (unless the system itself answered the request with its failure), and reports per
/// provider what happened.
///
/// Providers are reconciled concurrently, so one that keeps failing holds up no other; the
/// outcomes still come back in provider order. A provider whose event stream ended counts as
/// failed from then on and is shut down at once; every provider is shut down at most once.
///
/// Main thread only; the registry must outlive its calls. Operations interleave at their
/// suspensions, so every attempt reads the recorded stream failures afresh.
class RuleTriggerRegistry final {
public:
    /// `providers` in order; of two with the same component key the later one is kept, in the
    /// earlier one's place. `retryDelays` are the waits between attempts on `clock`'s
    /// continuous time.
    RuleTriggerRegistry(std::vector<std::shared_ptr<RuleTriggerProvider>> providers,
                        std::vector<Clock::Duration> retryDelays, Clock& clock);

    /// 1 s, then 2 s: a failing provider is called at most three times.
    static std::vector<Clock::Duration> standardRetryDelays();

    /// Every registered provider, in provider order.
    std::vector<std::shared_ptr<RuleTriggerProvider>> registeredProviders() const;

    /// Hands every registered provider the keys of its component (an empty set to those no
    /// rule needs) and reports keys of components without provider as "provider_not_registered".
    /// Throws CancellationError, and returns nothing, when `token` fires.
    QCoro::Task<RuleTriggerReconcileResult> reconcile(RuleTriggerSubscriptionKeySet keys,
                                                      CancellationToken token = {});

    /// The same for the providers of `componentKeys` alone: each of them is handed the keys of
    /// its component in `keys` (which holds no key of another component), the other providers
    /// keep what they hold. The result tells of those components only: their outcomes in
    /// provider order, then one per component of `componentKeys` with keys and without provider.
    QCoro::Task<RuleTriggerReconcileResult> reconcileComponents(QSet<RuleComponentKey> componentKeys,
                                                                RuleTriggerSubscriptionKeySet keys,
                                                                CancellationToken token = {});

    /// One provider with its keys, retried after each retry delay while it fails. Throws only
    /// CancellationError.
    QCoro::Task<RuleTriggerReconcileOutcome> reconcile(std::shared_ptr<RuleTriggerProvider> provider,
                                                       RuleTriggerSubscriptionKeySet subscriptions,
                                                       CancellationToken token = {});

    /// Hands every provider not shut down an empty set; errors are ignored.
    QCoro::Task<void> clearAllSubscriptions();

    /// Tells every provider that waits for it, and is not shut down, that the stored rules
    /// are loaded. Each call tells them again.
    QCoro::Task<void> completeInitialLoad();

    /// Records that a provider's stream ended and shuts the provider down: the failure to
    /// report ("provider_stream_ended"), the same one on later calls, none for a component
    /// without provider.
    QCoro::Task<std::optional<RuleTriggerReconcileFailure>> recordStreamEnded(RuleComponentKey componentKey);

    /// Shuts the provider down once: later calls wait for the same shutdown.
    QCoro::Task<void> shutdownProvider(std::shared_ptr<RuleTriggerProvider> provider,
                                       RuleComponentKey componentKey);

    /// Shuts every provider down, one after another; set for good.
    QCoro::Task<void> shutdown();
    bool isShuttingDown() const { return m_isShuttingDown; }

private:
    struct Entry {
        RuleComponentKey componentKey;
        std::shared_ptr<RuleTriggerProvider> provider;
    };

    std::optional<RuleTriggerReconcileFailure> streamFailure(const RuleComponentKey& componentKey) const;
    /// Reconciles the providers of `componentKeys`, or of every component when none are named.
    QCoro::Task<RuleTriggerReconcileResult> reconcileOnly(std::optional<QSet<RuleComponentKey>> componentKeys,
                                                          RuleTriggerSubscriptionKeySet keys,
                                                          CancellationToken token);
    QCoro::Task<RuleTriggerReconcileOutcome>
    reconcileEntry(Entry entry, RuleTriggerSubscriptionKeySet subscriptions, CancellationToken token);

    std::vector<Entry> m_providers;
    std::vector<Clock::Duration> m_retryDelays;
    Clock& m_clock;
    QHash<RuleComponentKey, RuleTriggerReconcileFailure> m_streamFailuresByComponentKey;
    /// Set when the provider's shutdown has ended.
    QHash<RuleComponentKey, AsyncEvent> m_providerShutdowns;
    bool m_isShuttingDown = false;
};

} // namespace mivo
