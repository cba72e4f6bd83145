#pragma once

#include "triggers/schedule_configuration.h"
#include "triggers/schedule_trigger_provider.h"

namespace mivo {

/// TriggerKeys::scheduleDateTime: fires at a calendar date and time, once or daily, weekly,
/// monthly or yearly, with the scheduled moment's calendar fields as payload. Moments passed
/// while the application did not run, or jumped over by a clock change, are not made up.
class ScheduleDateTimeTriggerProvider final : public ScheduleTriggerProvider {
public:
    explicit ScheduleDateTimeTriggerProvider(Clock& clock);

    static const RuleComponentKey& key();

    /// "scheduledDateTime", "scheduleFrequency", "year", "month", "day", "hour", "minute" and
    /// "weekday" (1 Monday … 7 Sunday) of a fire at `fireDate`.
    static RuleComponentValue::Dictionary dateTimePayload(const QDateTime& fireDate, const QString& mode,
                                                          const ScheduleCalendar& calendar);

protected:
    std::unique_ptr<ScheduleState> makeState(const RuleTriggerSubscriptionKey& key, const QDateTime& now,
                                             const ScheduleCalendar& calendar) override;
    RuleComponentValue::Dictionary firePayload(ScheduleState& state,
                                               const ScheduleCalendar& calendar) override;
    std::optional<QDateTime> nextFireDateAfterFire(const ScheduleState& state, const QDateTime& now,
                                                   const ScheduleCalendar& calendar) override;
    std::optional<QDateTime> nextFireDateAfterClockChange(const ScheduleState& state, const QDateTime& now,
                                                          const ScheduleCalendar& calendar) override;
};

} // namespace mivo
