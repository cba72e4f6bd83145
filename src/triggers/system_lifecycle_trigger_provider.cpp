#include "triggers/system_lifecycle_trigger_provider.h"

#include "model/catalog/trigger_keys.h"
#include "platform/session_events.h"

#include <memory>

namespace mivo {

SystemLifecycleTriggerProvider::SystemLifecycleTriggerProvider(EventType eventType, SessionEvents& session,
                                                               const Clock& clock)
    : TriggerProviderSkeleton(key(eventType), clock)
    , m_eventType(eventType)
    , m_session(session) {}

const RuleComponentKey& SystemLifecycleTriggerProvider::key(EventType eventType) {
    static const RuleComponentKey lock(TriggerKeys::systemLock);
    static const RuleComponentKey sleep(TriggerKeys::systemSleep);
    static const RuleComponentKey unlock(TriggerKeys::systemUnlock);
    static const RuleComponentKey wake(TriggerKeys::systemWake);
    switch (eventType) {
    case EventType::lock:
        return lock;
    case EventType::sleep:
        return sleep;
    case EventType::unlock:
        return unlock;
    case EventType::wake:
        break;
    }
    return wake;
}

RuleComponentValue::Dictionary SystemLifecycleTriggerProvider::payloadValues(EventType eventType) {
    if (eventType == EventType::sleep || eventType == EventType::wake) {
        return {};
    }
    return {{QStringLiteral("username"), RuleComponentValue::string(currentUserLoginName())}};
}

QCoro::Task<TriggerObservation> SystemLifecycleTriggerProvider::startObserving() {
    void (SessionEvents::*signal)() = nullptr;
    switch (m_eventType) {
    case EventType::lock:
        signal = &SessionEvents::locked;
        break;
    case EventType::sleep:
        signal = &SessionEvents::willSleep;
        break;
    case EventType::unlock:
        signal = &SessionEvents::unlocked;
        break;
    case EventType::wake:
        signal = &SessionEvents::didWake;
        break;
    }
    // The watch lives in the provider and ends before it, so `this` stays valid in the slot.
    const auto connection = QObject::connect(&m_session, signal, &m_session,
                                             [this] { emitOccurrence(payloadValues(m_eventType)); });
    std::shared_ptr<SleepDelayHold> hold;
    if (m_eventType == EventType::sleep) {
        hold = std::make_shared<SleepDelayHold>(m_session.holdSleepDelay());
    }
    co_return TriggerObservation([connection, hold] {
        QObject::disconnect(connection);
        if (hold) {
            hold->reset();
        }
    });
}

} // namespace mivo
