#pragma once

#include "platform/session_events.h"

namespace mivo {

/// A session a test sleeps, wakes, locks and unlocks.
class SimulatedSessionEvents final : public SessionEvents {
    Q_OBJECT
public:
    using SessionEvents::SessionEvents;

    bool isLocked() const override { return m_locked; }

    /// Announces `willSleep`; the system waited for it when a sleep delay was held.
    void sleep() {
        m_asleep = true;
        m_lastSleepWasDelayed = sleepDelayHoldCount() > 0;
        emit willSleep();
    }
    /// Announces `willPowerOff`.
    void powerOff() { emit willPowerOff(); }
    void wake() {
        m_asleep = false;
        emit didWake();
    }
    /// Announces the change, or nothing when the session already is so.
    void setLocked(bool locked) {
        if (locked == m_locked) {
            return;
        }
        m_locked = locked;
        if (locked) {
            emit this->locked();
        } else {
            emit unlocked();
        }
    }

    bool isAsleep() const { return m_asleep; }
    bool lastSleepWasDelayed() const { return m_lastSleepWasDelayed; }

private:
    bool m_locked = false;
    bool m_asleep = false;
    bool m_lastSleepWasDelayed = false;
};

} // namespace mivo
