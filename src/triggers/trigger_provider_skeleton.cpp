#include "triggers/trigger_provider_skeleton.h"

#include "engine/triggers/rule_trigger_event_stream.h"
#include "platform/clock.h"

#include <QObject>
#include <vector>

namespace mivo {

TriggerObservation TriggerObservation::connection(QMetaObject::Connection connection) {
    return TriggerObservation([connection] { QObject::disconnect(connection); });
}

TriggerProviderSkeleton::TriggerProviderSkeleton(RuleComponentKey componentKey, const Clock& clock)
    : m_componentKey(std::move(componentKey))
    , m_clock(clock) {}

TriggerProviderSkeleton::~TriggerProviderSkeleton() { *m_alive = false; }

QCoro::Task<TriggerObservation> TriggerProviderSkeleton::startObserving() { co_return TriggerObservation(); }

QCoro::Task<void> TriggerProviderSkeleton::update(RuleTriggerSubscriptionKeySet subscriptions) {
    m_activeSubscriptions = std::move(subscriptions);
    if (m_state == State::shutDown) {
        co_return;
    }
    if (m_activeSubscriptions.isEmpty()) {
        // A start still on its way sees the empty set when it returns and drops its watch.
        m_observation.reset();
        if (m_state == State::observing) {
            m_state = State::idle;
        }
        co_return;
    }
    if (m_state != State::idle) {
        co_return;
    }
    m_state = State::starting;
    const auto alive = m_alive;
    TriggerObservation observation;
    try {
        auto starting = startObserving();
        observation = co_await starting;
    } catch (...) {
        if (*alive && m_state == State::starting) {
            m_state = State::idle;
            m_activeSubscriptions.clear();
        }
        throw;
    }
    if (!*alive || m_state != State::starting) {
        co_return; // shut down meanwhile: the watch ends here
    }
    if (m_activeSubscriptions.isEmpty()) {
        m_state = State::idle;
        co_return;
    }
    m_observation = std::move(observation);
    m_state = State::observing;
}

QCoro::Task<void> TriggerProviderSkeleton::shutdown() {
    m_activeSubscriptions.clear();
    m_state = State::shutDown;
    m_observation.reset();
    m_stream->finish();
    co_return;
}

void TriggerProviderSkeleton::emitOccurrence(
    const RuleComponentValue::Dictionary& payload, const RuleLoggerDetails& details,
    const std::function<bool(const RuleTriggerSubscriptionKey&)>& matches,
    const std::optional<QDateTime>& timestamp) {
    // Built before any is yielded: a reader resumes inline from `yield` and may hand this
    // provider a new set before the loop would be done with the old one.
    std::vector<RuleTriggerEvent> events;
    for (const RuleTriggerSubscriptionKey& key : m_activeSubscriptions) {
        if (matches && !matches(key)) {
            continue;
        }
        events.push_back(
            RuleTriggerEvent::make(m_componentKey, key, timestamp.value_or(m_clock.now()), payload, details));
    }
    const auto stream = m_stream;
    for (RuleTriggerEvent& event : events) {
        stream->yield(std::move(event));
    }
}

} // namespace mivo
