#pragma once

#include "platform/clock.h"
#include "triggers/schedule_calendar.h"
#include "triggers/trigger_provider_skeleton.h"

#include <map>
#include <memory>
#include <optional>

namespace mivo {

/// What the scheduler keeps for one subscription.
struct ScheduleState {
    virtual ~ScheduleState() = default;
    /// The next moment this subscription fires.
    QDateTime nextFireDate;
};

/// What the two schedule triggers share: one state per subscription key (none for a key whose
/// configuration is unusable or has no further moment), one timer on the continuous clock for
/// the earliest fire date, and a re-plan of every state when the wall clock is set or the time
/// zone changes.
///
/// The timer sleeps at most `kMaximumSleepStep` and measures what is left by the wall clock
/// before every sleep, so a clock change nobody announced is noticed within that step, and a
/// fire date passed while the machine slept is handled as soon as it wakes. A due subscription
/// yields one event per fire however many of its moments were missed, stamped with its
/// scheduled moment. Main thread only.
class ScheduleTriggerProvider : public TriggerProviderSkeleton {
public:
    static constexpr std::chrono::seconds kMaximumSleepStep{1800};
    /// A state is due when its fire date is at most this far ahead.
    static constexpr std::chrono::milliseconds kDueTolerance{250};

    /// Drops the states of keys that left the set and makes states for new keys; states of
    /// keys already there are kept as they are. Never throws.
    QCoro::Task<void> update(RuleTriggerSubscriptionKeySet subscriptions) override;
    QCoro::Task<void> shutdown() override;

    /// The next fire date of `key`, or none when it has no state.
    std::optional<QDateTime> nextFireDate(const RuleTriggerSubscriptionKey& key) const;
    std::size_t stateCount() const { return m_states.size(); }
    /// Whether the timer for the earliest fire date runs.
    bool isScheduled() const { return m_timer.isActive(); }

protected:
    ScheduleTriggerProvider(RuleComponentKey componentKey, Clock& clock);

    /// Watches the clock's changes while there are subscriptions.
    QCoro::Task<TriggerObservation> startObserving() override;

    /// The state of a new subscription, or null when it never fires.
    virtual std::unique_ptr<ScheduleState> makeState(const RuleTriggerSubscriptionKey& key,
                                                     const QDateTime& now,
                                                     const ScheduleCalendar& calendar) = 0;
    /// The payload of a fire of `state` (which may count it).
    virtual RuleComponentValue::Dictionary firePayload(ScheduleState& state,
                                                       const ScheduleCalendar& calendar) = 0;
    /// The next fire date after `state` fired, handled at `now`.
    virtual std::optional<QDateTime> nextFireDateAfterFire(const ScheduleState& state, const QDateTime& now,
                                                           const ScheduleCalendar& calendar) = 0;
    /// The next fire date after the clock was set or the zone changed.
    virtual std::optional<QDateTime> nextFireDateAfterClockChange(const ScheduleState& state,
                                                                  const QDateTime& now,
                                                                  const ScheduleCalendar& calendar) = 0;

    /// The calendar of the clock's current zone.
    const ScheduleCalendar& calendar();

private:
    void reschedule();
    void armTimer(const QDateTime& fireDate);
    void handleClockChange();
    void fireDueSchedules();

    Clock& m_clock;
    std::map<RuleTriggerSubscriptionKey, std::unique_ptr<ScheduleState>> m_states;
    ClockTimer m_timer;
    std::optional<ScheduleCalendar> m_calendar;
    QTimeZone m_calendarZone;
};

} // namespace mivo
