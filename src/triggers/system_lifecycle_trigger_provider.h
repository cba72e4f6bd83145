#pragma once

#include "triggers/trigger_provider_skeleton.h"

namespace mivo {

class SessionEvents;

/// TriggerKeys::systemSleep, TriggerKeys::systemWake, TriggerKeys::systemLock and
/// TriggerKeys::systemUnlock, one instance each: every happening of the instance's kind yields
/// one event per subscription (none of these triggers filters). Lock and unlock carry the
/// user's login name under "username". While sleep rules listen, the system is asked to wait
/// for them before it sleeps.
class SystemLifecycleTriggerProvider final : public TriggerProviderSkeleton {
public:
    enum class EventType { lock, sleep, unlock, wake };

    SystemLifecycleTriggerProvider(EventType eventType, SessionEvents& session, const Clock& clock);

    static const RuleComponentKey& key(EventType eventType);
    EventType eventType() const { return m_eventType; }

    /// The payload of the instance's event: empty for sleep and wake, "username" otherwise.
    static RuleComponentValue::Dictionary payloadValues(EventType eventType);

protected:
    QCoro::Task<TriggerObservation> startObserving() override;

private:
    EventType m_eventType;
    SessionEvents& m_session;
};

} // namespace mivo
