#pragma once

#include "engine/records/rule_logger_logged_value.h"
#include "engine/triggers/rule_trigger_provider.h"

#include <QDateTime>
#include <QMetaObject>
#include <functional>
#include <memory>
#include <optional>

namespace mivo {

class Clock;

/// A running watch of the platform: ends when destroyed (or reset). Move only. A provider's
/// watch may end as the provider is destroyed, after the provider's own members: the stop
/// function touches only what it holds itself.
class TriggerObservation final {
public:
    TriggerObservation() = default;
    explicit TriggerObservation(std::function<void()> stop)
        : m_stop(std::move(stop)) {}
    /// A watch that is a signal connection: destroying it disconnects.
    static TriggerObservation connection(QMetaObject::Connection connection);

    TriggerObservation(TriggerObservation&& other) noexcept
        : m_stop(std::exchange(other.m_stop, {})) {}
    TriggerObservation& operator=(TriggerObservation&& other) noexcept {
        if (this != &other) {
            reset();
            m_stop = std::exchange(other.m_stop, {});
        }
        return *this;
    }
    TriggerObservation(const TriggerObservation&) = delete;
    TriggerObservation& operator=(const TriggerObservation&) = delete;
    ~TriggerObservation() { reset(); }

    void reset() {
        if (auto stop = std::exchange(m_stop, {})) {
            stop();
        }
    }

private:
    std::function<void()> m_stop;
};

/// What every trigger provider shares: its component key, the keys of the latest `update`, the
/// unbounded event stream, and one platform observation that runs while the key set is not
/// empty and only then. Keys, then none, then keys again start a fresh observation; a changed
/// non-empty set keeps the running one, and the next occurrence is fanned out over the new set.
///
/// A provider implements `startObserving` and calls `emitOccurrence` for each thing it saw.
/// Main thread only.
class TriggerProviderSkeleton : public RuleTriggerProvider {
public:
    ~TriggerProviderSkeleton() override;

    const RuleComponentKey& componentKey() const final { return m_componentKey; }
    std::shared_ptr<RuleTriggerEventStream> eventStream() const final { return m_stream; }

    /// Stores the set, then starts or stops the observation. When the observation cannot
    /// start, the set is cleared (a retry starts afresh) and the failure thrown.
    QCoro::Task<void> update(RuleTriggerSubscriptionKeySet subscriptions) override;
    /// Clears the set, ends the observation and finishes the stream.
    QCoro::Task<void> shutdown() override;

    const RuleTriggerSubscriptionKeySet& activeSubscriptions() const { return m_activeSubscriptions; }
    bool isObserving() const { return m_state == State::observing; }
    bool isShutDown() const { return m_state == State::shutDown; }

protected:
    TriggerProviderSkeleton(RuleComponentKey componentKey, const Clock& clock);

    /// Refreshes what the provider compares occurrences with and starts watching; the watch
    /// ends when the returned observation is destroyed. Throws RuleTriggerReconcileFailure
    /// when it cannot start. The default watches nothing, for providers fed from outside.
    virtual QCoro::Task<TriggerObservation> startObserving();

    /// Yields one event per active key that `matches` (every key when it is empty), with
    /// `payload`'s keys qualified, the "event" diagnostic entry laid over `details`, and
    /// `timestamp` (when none, the clock's time as each event is built). Nothing without keys.
    void emitOccurrence(const RuleComponentValue::Dictionary& payload, const RuleLoggerDetails& details = {},
                        const std::function<bool(const RuleTriggerSubscriptionKey&)>& matches = {},
                        const std::optional<QDateTime>& timestamp = std::nullopt);

    const Clock& clock() const { return m_clock; }

private:
    enum class State { idle, starting, observing, shutDown };

    RuleComponentKey m_componentKey;
    const Clock& m_clock;
    RuleTriggerSubscriptionKeySet m_activeSubscriptions;
    State m_state = State::idle;
    TriggerObservation m_observation;
    std::shared_ptr<RuleTriggerEventStream> m_stream = std::make_shared<RuleTriggerEventStream>();
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace mivo
