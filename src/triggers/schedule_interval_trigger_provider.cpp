#include "triggers/schedule_interval_trigger_provider.h"

#include "model/catalog/trigger_keys.h"
#include "triggers/schedule_next_fire_date.h"

#include <limits>

namespace mivo {

namespace {

struct IntervalState final : ScheduleState {
    IntervalConfiguration configuration;
    qint64 executionCount = 0;
};

const IntervalState& intervalState(const ScheduleState& state) {
    return static_cast<const IntervalState&>(state);
}

} // namespace

ScheduleIntervalTriggerProvider::ScheduleIntervalTriggerProvider(Clock& clock)
    : ScheduleTriggerProvider(key(), clock) {}

const RuleComponentKey& ScheduleIntervalTriggerProvider::key() {
    static const RuleComponentKey key(TriggerKeys::scheduleInterval);
    return key;
}

RuleComponentValue::Dictionary
ScheduleIntervalTriggerProvider::intervalPayload(qint64 count, const IntervalConfiguration& configuration) {
    return {
        {QStringLiteral("executionCount"), RuleComponentValue::integer(count)},
        {QStringLiteral("intervalValue"), RuleComponentValue::integer(configuration.intervalValue)},
        {QStringLiteral("intervalUnit"), RuleComponentValue::string(configuration.intervalUnit)},
    };
}

std::unique_ptr<ScheduleState>
ScheduleIntervalTriggerProvider::makeState(const RuleTriggerSubscriptionKey& key, const QDateTime& now,
                                           const ScheduleCalendar& calendar) {
    auto configuration = IntervalConfiguration::parse(key);
    if (!configuration) {
        return nullptr;
    }
    const auto next = nextIntervalFireDate(*configuration, std::nullopt, now, calendar);
    if (!next) {
        return nullptr;
    }
    auto state = std::make_unique<IntervalState>();
    state->configuration = std::move(*configuration);
    state->nextFireDate = *next;
    return state;
}

RuleComponentValue::Dictionary ScheduleIntervalTriggerProvider::firePayload(ScheduleState& state,
                                                                            const ScheduleCalendar&) {
    auto& interval = static_cast<IntervalState&>(state);
    // The count stops at its largest value rather than wrapping.
    if (interval.executionCount < std::numeric_limits<qint64>::max()) {
        ++interval.executionCount;
    }
    return intervalPayload(interval.executionCount, interval.configuration);
}

std::optional<QDateTime>
ScheduleIntervalTriggerProvider::nextFireDateAfterFire(const ScheduleState& state, const QDateTime& now,
                                                       const ScheduleCalendar& calendar) {
    return nextIntervalFireDate(intervalState(state).configuration, state.nextFireDate, now, calendar);
}

std::optional<QDateTime> ScheduleIntervalTriggerProvider::nextFireDateAfterClockChange(
    const ScheduleState& state, const QDateTime& now, const ScheduleCalendar& calendar) {
    // Continuing from one interval before the planned moment keeps that moment when it is still
    // ahead (also after the clock was set back) and moves it to the grid's next one otherwise.
    const IntervalConfiguration& configuration = intervalState(state).configuration;
    return nextIntervalFireDate(configuration, state.nextFireDate.addMSecs(-configuration.intervalMSecs()),
                                now, calendar);
}

} // namespace mivo
