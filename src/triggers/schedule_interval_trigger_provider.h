#pragma once

#include "triggers/schedule_configuration.h"
#include "triggers/schedule_trigger_provider.h"

namespace mivo {

/// TriggerKeys::scheduleInterval: fires every so many seconds, minutes or hours on a grid that
/// starts when the subscription is first scheduled (or at its start date), inside its daily
/// window and up to its end date. The payload counts the subscription's events
/// ("executionCount") and repeats its configured "intervalValue" and "intervalUnit". A
/// subscription whose schedule ended is tried afresh by the next update that holds it.
class ScheduleIntervalTriggerProvider final : public ScheduleTriggerProvider {
public:
    explicit ScheduleIntervalTriggerProvider(Clock& clock);

    static const RuleComponentKey& key();

    static RuleComponentValue::Dictionary intervalPayload(qint64 count,
                                                          const IntervalConfiguration& configuration);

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
