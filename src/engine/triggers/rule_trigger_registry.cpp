#include "engine/triggers/rule_trigger_registry.h"

#include "model/json/json_writer.h"

#include <algorithm>
#include <exception>

namespace mivo {

namespace {

using Outcome = RuleTriggerReconcileOutcome;
using namespace std::chrono_literals;

Outcome outcomeFromStreamFailure(const RuleTriggerReconcileFailure& failure,
                                 const RuleTriggerSubscriptionKeySet& subscriptions, int attemptCount) {
    Outcome outcome;
    outcome.componentKey = failure.componentKey();
    outcome.requestedSubscriptionCount = subscriptions.size();
    outcome.attemptCount = attemptCount;
    if (!subscriptions.isEmpty()) {
        outcome.requestedSubscriptionKeys = sortedKeys(subscriptions);
        outcome.status = Outcome::Status::failed;
        outcome.failure = failure;
    }
    return outcome;
}

Outcome outcomeOf(const RuleComponentKey& componentKey, const RuleTriggerSubscriptionKeySet& subscriptions,
                  int attemptCount, std::optional<RuleTriggerReconcileFailure> failure) {
    Outcome outcome;
    outcome.componentKey = componentKey;
    outcome.requestedSubscriptionKeys = sortedKeys(subscriptions);
    outcome.requestedSubscriptionCount = subscriptions.size();
    outcome.attemptCount = attemptCount;
    outcome.status = failure
                         ? Outcome::Status::failed
                         : (subscriptions.isEmpty() ? Outcome::Status::inactive : Outcome::Status::active);
    outcome.failure = std::move(failure);
    return outcome;
}

// Failures that name the keys they concern leave the provider serving the others.
bool servesSome(const Outcome& outcome) {
    if (!outcome.failure) {
        return false;
    }
    const std::vector<RuleTriggerReconcileFailure> failures = outcome.failure->each();
    return std::all_of(failures.cbegin(), failures.cend(),
                       [](const RuleTriggerReconcileFailure& failure) {
                           return !failure.subscriptionKeys().isEmpty();
                       }) &&
           std::any_of(outcome.requestedSubscriptionKeys.cbegin(), outcome.requestedSubscriptionKeys.cend(),
                       [&](const RuleTriggerSubscriptionKey& key) {
                           return std::none_of(failures.cbegin(), failures.cend(),
                                               [&](const RuleTriggerReconcileFailure& failure) {
                                                   return failure.concerns(key);
                                               });
                       });
}

// Asking again helps unless every part of the failure is the system's own answer.
bool isWorthRetrying(const RuleTriggerReconcileFailure& failure) {
    const std::vector<RuleTriggerReconcileFailure> failures = failure.each();
    return std::any_of(failures.cbegin(), failures.cend(),
                       [](const RuleTriggerReconcileFailure& each) { return each.isWorthRetrying(); });
}

// Not bound to the caller: cancelling whoever asked for the shutdown does not stop it.
QCoro::Task<void> runShutdown(std::shared_ptr<RuleTriggerProvider> provider, AsyncEvent done) {
    try {
        co_await provider->shutdown();
    } catch (...) {
        // A shutdown does not fail; whatever escapes must not keep waiters hanging.
    }
    done.set();
}

} // namespace

RuleTriggerRegistry::RuleTriggerRegistry(std::vector<std::shared_ptr<RuleTriggerProvider>> providers,
                                         std::vector<Clock::Duration> retryDelays, Clock& clock)
    : m_retryDelays(std::move(retryDelays))
    , m_clock(clock) {
    for (auto& provider : providers) {
        const RuleComponentKey key = provider->componentKey();
        auto same = std::find_if(m_providers.begin(), m_providers.end(),
                                 [&](const Entry& entry) { return entry.componentKey == key; });
        if (same != m_providers.end()) {
            same->provider = std::move(provider);
        } else {
            m_providers.push_back(Entry{key, std::move(provider)});
        }
    }
}

std::vector<Clock::Duration> RuleTriggerRegistry::standardRetryDelays() { return {1s, 2s}; }

std::vector<std::shared_ptr<RuleTriggerProvider>> RuleTriggerRegistry::registeredProviders() const {
    std::vector<std::shared_ptr<RuleTriggerProvider>> providers;
    for (const Entry& entry : m_providers) {
        providers.push_back(entry.provider);
    }
    return providers;
}

std::optional<RuleTriggerReconcileFailure>
RuleTriggerRegistry::streamFailure(const RuleComponentKey& componentKey) const {
    const auto found = m_streamFailuresByComponentKey.constFind(componentKey);
    return found == m_streamFailuresByComponentKey.cend() ? std::nullopt : std::optional(*found);
}

QCoro::Task<RuleTriggerReconcileResult> RuleTriggerRegistry::reconcile(RuleTriggerSubscriptionKeySet keys,
                                                                       CancellationToken token) {
    return reconcileOnly(std::nullopt, std::move(keys), std::move(token));
}

QCoro::Task<RuleTriggerReconcileResult>
RuleTriggerRegistry::reconcileComponents(QSet<RuleComponentKey> componentKeys,
                                         RuleTriggerSubscriptionKeySet keys, CancellationToken token) {
    return reconcileOnly(std::move(componentKeys), std::move(keys), std::move(token));
}

QCoro::Task<RuleTriggerReconcileResult>
RuleTriggerRegistry::reconcileOnly(std::optional<QSet<RuleComponentKey>> componentKeys,
                                   RuleTriggerSubscriptionKeySet keys, CancellationToken token) {
    token.throwIfCancelled();
    QHash<RuleComponentKey, RuleTriggerSubscriptionKeySet> groups;
    for (const RuleTriggerSubscriptionKey& key : keys) {
        groups[key.componentKey].insert(key);
    }
    // Every provider starts at once; their outcomes are gathered in provider order.
    std::vector<QCoro::Task<Outcome>> running;
    running.reserve(m_providers.size());
    for (const Entry& entry : m_providers) {
        if (!componentKeys || componentKeys->contains(entry.componentKey)) {
            running.push_back(reconcileEntry(entry, groups.value(entry.componentKey), token));
        }
    }
    RuleTriggerReconcileResult result;
    bool cancelled = false;
    for (auto& task : running) {
        try {
            result.outcomes.append(co_await task);
        } catch (const CancellationError&) {
            // Wait for the others to end too, so none outlives this call.
            cancelled = true;
        }
    }
    if (cancelled || token.isCancelled()) {
        throw CancellationError();
    }
    for (const Entry& entry : m_providers) {
        groups.remove(entry.componentKey);
    }
    if (componentKeys) {
        groups.removeIf([&](const auto& group) { return !componentKeys->contains(group.key()); });
    }
    std::vector<RuleComponentKey> unserved;
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        unserved.push_back(it.key());
    }
    std::sort(unserved.begin(), unserved.end(),
              [](const RuleComponentKey& left, const RuleComponentKey& right) {
                  return codePointLess(left.rawValue(), right.rawValue());
              });
    for (const RuleComponentKey& componentKey : unserved) {
        result.outcomes.append(outcomeOf(componentKey, groups.value(componentKey), 0,
                                         RuleTriggerReconcileFailure::providerNotRegistered(componentKey)));
    }
    for (const Outcome& outcome : result.outcomes) {
        if (outcome.status == Outcome::Status::active || servesSome(outcome)) {
            result.activeComponentKeys.insert(outcome.componentKey);
        }
        if (outcome.failure) {
            for (RuleTriggerReconcileFailure& failure : outcome.failure->each()) {
                result.failures.append(std::move(failure));
            }
        }
    }
    co_return result;
}

QCoro::Task<Outcome> RuleTriggerRegistry::reconcileEntry(Entry entry,
                                                         RuleTriggerSubscriptionKeySet subscriptions,
                                                         CancellationToken token) {
    if (const auto failure = streamFailure(entry.componentKey)) {
        co_return outcomeFromStreamFailure(*failure, subscriptions, 0);
    }
    co_return co_await reconcile(entry.provider, std::move(subscriptions), std::move(token));
}

QCoro::Task<Outcome> RuleTriggerRegistry::reconcile(std::shared_ptr<RuleTriggerProvider> provider,
                                                    RuleTriggerSubscriptionKeySet subscriptions,
                                                    CancellationToken token) {
    for (int attempt = 0;; ++attempt) {
        const RuleComponentKey componentKey = provider->componentKey();
        if (const auto failure = streamFailure(componentKey)) {
            co_return outcomeFromStreamFailure(*failure, subscriptions, attempt);
        }
        std::optional<RuleTriggerReconcileFailure> failure;
        try {
            co_await provider->update(subscriptions);
        } catch (const CancellationError&) {
            throw;
        } catch (const RuleTriggerReconcileFailure& own) {
            failure = own;
        } catch (...) {
            failure = RuleTriggerReconcileFailure::providerReconcileFailed(
                componentKey, std::current_exception(), std::source_location::current());
        }
        if (const auto streamEnded = streamFailure(componentKey)) {
            co_return outcomeFromStreamFailure(*streamEnded, subscriptions, attempt + 1);
        }
        if (!failure || !isWorthRetrying(*failure) || attempt >= int(m_retryDelays.size())) {
            co_return outcomeOf(componentKey, subscriptions, attempt + 1, std::move(failure));
        }
        co_await m_clock.sleep(m_retryDelays[attempt], token);
    }
}

QCoro::Task<void> RuleTriggerRegistry::clearAllSubscriptions() {
    const std::vector<Entry> entries = m_providers;
    for (const Entry& entry : entries) {
        if (m_providerShutdowns.contains(entry.componentKey)) {
            continue;
        }
        try {
            co_await entry.provider->update({});
        } catch (...) {
            // Clearing goes on with the next provider whatever one of them says.
        }
    }
}

QCoro::Task<void> RuleTriggerRegistry::completeInitialLoad() {
    const std::vector<Entry> entries = m_providers;
    for (const Entry& entry : entries) {
        if (m_providerShutdowns.contains(entry.componentKey)) {
            continue;
        }
        if (auto* aware = dynamic_cast<RuleInitialLoadAwareTriggerProvider*>(entry.provider.get())) {
            co_await aware->initialRulesDidLoad();
        }
    }
}

QCoro::Task<std::optional<RuleTriggerReconcileFailure>>
RuleTriggerRegistry::recordStreamEnded(RuleComponentKey componentKey) {
    if (auto failure = streamFailure(componentKey)) {
        co_return failure;
    }
    const auto entry = std::find_if(m_providers.cbegin(), m_providers.cend(),
                                    [&](const Entry& e) { return e.componentKey == componentKey; });
    if (entry == m_providers.cend()) {
        co_return std::nullopt;
    }
    const auto failure = RuleTriggerReconcileFailure::providerStreamEnded(componentKey);
    m_streamFailuresByComponentKey.insert(componentKey, failure);
    co_await shutdownProvider(entry->provider, componentKey);
    co_return failure;
}

QCoro::Task<void> RuleTriggerRegistry::shutdownProvider(std::shared_ptr<RuleTriggerProvider> provider,
                                                        RuleComponentKey componentKey) {
    auto found = m_providerShutdowns.constFind(componentKey);
    if (found == m_providerShutdowns.cend()) {
        // Stored before anything suspends, so concurrent requests share this one shutdown.
        AsyncEvent done;
        m_providerShutdowns.insert(componentKey, done);
        [[maybe_unused]] auto detached = runShutdown(std::move(provider), done);
        found = m_providerShutdowns.constFind(componentKey);
    }
    const AsyncEvent done = *found;
    co_await done.wait();
}

QCoro::Task<void> RuleTriggerRegistry::shutdown() {
    m_isShuttingDown = true;
    const std::vector<Entry> entries = m_providers;
    for (const Entry& entry : entries) {
        co_await shutdownProvider(entry.provider, entry.componentKey);
    }
}

} // namespace mivo
