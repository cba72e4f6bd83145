#pragma once

#include "platform/cancellation_token.h"
#include "triggers/trigger_provider_skeleton.h"

#include <map>

namespace mivo {

class IdleTime;

/// TriggerKeys::systemIdle: a key fires once the user has given no input for its duration
/// ("durationValue" a whole number above 0, in "durationUnit" "hours", "minutes" or else
/// seconds), once per idle period: input in between arms it again. The idle time is polled,
/// half the time still missing to the nearest armed threshold ahead (half the threshold for a
/// fired one), never more often than each second nor less often than each minute.
class IdleTriggerProvider final : public TriggerProviderSkeleton {
public:
    IdleTriggerProvider(IdleTime& idle, Clock& clock);
    ~IdleTriggerProvider() override;

    static const RuleComponentKey& key();

    /// Fails "idle_subscription_invalid" when no key of a non-empty set has a valid duration,
    /// and for the invalid keys alone (naming them) beside valid ones, which are served;
    /// "idle_monitor_unavailable" when the idle time cannot be read. A whole failure leaves
    /// nothing polling.
    QCoro::Task<void> update(RuleTriggerSubscriptionKeySet subscriptions) override;
    QCoro::Task<void> shutdown() override;

    /// The threshold in seconds a key configures, or none.
    static std::optional<double> threshold(const RuleTriggerSubscriptionKey& key);
    /// The delay before the next poll, in seconds, for these thresholds at `idleSeconds`.
    static double nextDelay(const std::map<RuleTriggerSubscriptionKey, double>& thresholds,
                            const QSet<RuleTriggerSubscriptionKey>& fired, double idleSeconds);

    bool isPolling() const { return m_polling.has_value(); }
    const QSet<RuleTriggerSubscriptionKey>& firedSubscriptions() const { return m_fired; }

private:
    void startPollingIfNeeded();
    void stopPolling();
    QCoro::Task<void> pollLoop(CancellationToken token);
    /// Fires what is due; the delay before the next poll, in seconds.
    double pollIdleTime(std::optional<double> idleSeconds);

    IdleTime& m_idle;
    std::map<RuleTriggerSubscriptionKey, double> m_thresholds;
    QSet<RuleTriggerSubscriptionKey> m_fired;
    std::optional<CancellationSource> m_polling;
    Clock& m_clock;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace mivo
