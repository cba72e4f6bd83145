#include "triggers/idle_trigger_provider.h"

#include "engine/triggers/rule_trigger_reconcile_failure.h"
#include "model/catalog/trigger_keys.h"
#include "platform/cancellation_token.h"
#include "platform/clock.h"
#include "platform/idle_time.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace mivo {

namespace {

constexpr double kShortestDelay = 1.0;
constexpr double kLongestDelay = 60.0;

} // namespace

IdleTriggerProvider::IdleTriggerProvider(IdleTime& idle, Clock& clock)
    : TriggerProviderSkeleton(key(), clock)
    , m_idle(idle)
    , m_clock(clock) {}

IdleTriggerProvider::~IdleTriggerProvider() {
    *m_alive = false;
    stopPolling();
}

const RuleComponentKey& IdleTriggerProvider::key() {
    static const RuleComponentKey key(TriggerKeys::systemIdle);
    return key;
}

std::optional<double> IdleTriggerProvider::threshold(const RuleTriggerSubscriptionKey& key) {
    const RuleComponentValue::Dictionary parameters = key.configuredParameters(QDateTime());
    const auto value = parameters.find(QStringLiteral("durationValue"));
    const auto unit = parameters.find(QStringLiteral("durationUnit"));
    if (value == parameters.end() || unit == parameters.end() || unit->second.asString() == nullptr) {
        return std::nullopt;
    }
    // integerValue also takes whole numbers; strings and fractions give none.
    const bool numeric = value->second.asNumber() != nullptr || value->second.integerValue().has_value();
    const auto amount = numeric ? value->second.integerValue() : std::nullopt;
    if (!amount || *amount <= 0) {
        return std::nullopt;
    }
    const QString& name = *unit->second.asString();
    const double multiplier = name == u"hours" ? 3600.0 : name == u"minutes" ? 60.0 : 1.0;
    return static_cast<double>(*amount) * multiplier;
}

double IdleTriggerProvider::nextDelay(const std::map<RuleTriggerSubscriptionKey, double>& thresholds,
                                      const QSet<RuleTriggerSubscriptionKey>& fired, double idleSeconds) {
    double delay = kLongestDelay;
    for (const auto& [key, threshold] : thresholds) {
        const double candidate = fired.contains(key) ? threshold * 0.5 : (threshold - idleSeconds) * 0.5;
        delay = std::min(delay, candidate);
    }
    return std::clamp(delay, kShortestDelay, kLongestDelay);
}

QCoro::Task<void> IdleTriggerProvider::update(RuleTriggerSubscriptionKeySet subscriptions) {
    for (auto it = m_fired.begin(); it != m_fired.end();) {
        it = subscriptions.contains(*it) ? std::next(it) : m_fired.erase(it);
    }
    std::map<RuleTriggerSubscriptionKey, double> thresholds;
    RuleTriggerSubscriptionKeySet invalid;
    for (const RuleTriggerSubscriptionKey& key : subscriptions) {
        if (const auto seconds = threshold(key)) {
            thresholds.emplace(key, *seconds);
        } else {
            invalid.insert(key);
        }
    }
    m_thresholds = std::move(thresholds);
    if (m_thresholds.empty()) {
        stopPolling();
        const bool invalid = !subscriptions.isEmpty();
        co_await TriggerProviderSkeleton::update({});
        if (invalid) {
            throw RuleTriggerReconcileFailure(key(), QStringLiteral("idle_subscription_invalid"),
                                              QStringLiteral("The idle trigger configuration is invalid."));
        }
        co_return;
    }
    const auto alive = m_alive;
    auto reading = m_idle.idleSeconds();
    const std::optional<double> idle = co_await reading;
    if (!*alive) {
        co_return;
    }
    if (!idle) {
        m_thresholds.clear();
        m_fired.clear();
        stopPolling();
        co_await TriggerProviderSkeleton::update({});
        throw RuleTriggerReconcileFailure(key(), QStringLiteral("idle_monitor_unavailable"),
                                          QStringLiteral("The system idle monitor is unavailable."));
    }
    subscriptions.subtract(invalid);
    co_await TriggerProviderSkeleton::update(std::move(subscriptions));
    if (!isShutDown() && !m_thresholds.empty()) {
        startPollingIfNeeded();
    }
    if (!invalid.isEmpty()) {
        // A key without a duration says so rather than never firing beside the valid ones.
        throw RuleTriggerReconcileFailure(key(), QStringLiteral("idle_subscription_invalid"),
                                          QStringLiteral("The idle trigger configuration is invalid."))
            .concerning(std::move(invalid))
            .answeredBySystem();
    }
}

QCoro::Task<void> IdleTriggerProvider::shutdown() {
    m_thresholds.clear();
    m_fired.clear();
    stopPolling();
    co_await TriggerProviderSkeleton::shutdown();
}

void IdleTriggerProvider::startPollingIfNeeded() {
    if (m_polling) {
        return;
    }
    m_polling.emplace();
    [[maybe_unused]] auto running = pollLoop(m_polling->token());
}

void IdleTriggerProvider::stopPolling() {
    if (auto polling = std::exchange(m_polling, std::nullopt)) {
        polling->cancel();
    }
}

QCoro::Task<void> IdleTriggerProvider::pollLoop(CancellationToken token) {
    const auto alive = m_alive;
    while (!token.isCancelled()) {
        auto reading = m_idle.idleSeconds();
        const std::optional<double> idle = co_await reading;
        if (!*alive || token.isCancelled()) {
            co_return;
        }
        const double delay = pollIdleTime(idle);
        try {
            const auto duration =
                std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(delay));
            auto sleeping = m_clock.sleep(duration, token);
            co_await sleeping;
        } catch (const std::exception&) {
            co_return;
        }
        if (!*alive) {
            co_return;
        }
    }
}

double IdleTriggerProvider::pollIdleTime(std::optional<double> idleSeconds) {
    if (!idleSeconds) {
        return kShortestDelay;
    }
    std::vector<RuleTriggerSubscriptionKey> due;
    for (const auto& [key, threshold] : m_thresholds) {
        if (*idleSeconds < threshold) {
            m_fired.remove(key); // input since it fired: armed again
        } else if (!m_fired.contains(key)) {
            m_fired.insert(key);
            due.push_back(key);
        }
    }
    const double delay = nextDelay(m_thresholds, m_fired, *idleSeconds);
    // Yielded last: a reader resumes inline and may hand this provider new keys.
    const RuleComponentValue::Dictionary payload{
        {QStringLiteral("idleDuration"), RuleComponentValue::number(*idleSeconds)}};
    for (const RuleTriggerSubscriptionKey& key : due) {
        emitOccurrence(payload, {},
                       [&key](const RuleTriggerSubscriptionKey& candidate) { return candidate == key; });
    }
    return delay;
}

} // namespace mivo
