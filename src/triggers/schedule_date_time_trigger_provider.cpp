#include "triggers/schedule_date_time_trigger_provider.h"

#include "model/catalog/trigger_keys.h"
#include "triggers/schedule_next_fire_date.h"

#include <algorithm>

namespace mivo {

namespace {

struct DateTimeState final : ScheduleState {
    DateTimeConfiguration configuration;
};

const DateTimeState& dateTimeState(const ScheduleState& state) {
    return static_cast<const DateTimeState&>(state);
}

} // namespace

ScheduleDateTimeTriggerProvider::ScheduleDateTimeTriggerProvider(Clock& clock)
    : ScheduleTriggerProvider(key(), clock) {}

const RuleComponentKey& ScheduleDateTimeTriggerProvider::key() {
    static const RuleComponentKey key(TriggerKeys::scheduleDateTime);
    return key;
}

RuleComponentValue::Dictionary
ScheduleDateTimeTriggerProvider::dateTimePayload(const QDateTime& fireDate, const QString& mode,
                                                 const ScheduleCalendar& calendar) {
    const ScheduleCalendar::Fields fields = calendar.fields(fireDate);
    // The payload counts weekdays from Monday; the calendar from Sunday.
    const int weekday = fields.weekday <= 1 ? 7 : fields.weekday - 1;
    return {
        {QStringLiteral("scheduledDateTime"), RuleComponentValue::date(fireDate)},
        {QStringLiteral("scheduleFrequency"), RuleComponentValue::string(mode)},
        {QStringLiteral("year"), RuleComponentValue::integer(fields.year)},
        {QStringLiteral("month"), RuleComponentValue::integer(fields.month)},
        {QStringLiteral("day"), RuleComponentValue::integer(fields.day)},
        {QStringLiteral("weekday"), RuleComponentValue::integer(weekday)},
        {QStringLiteral("hour"), RuleComponentValue::integer(fields.hour)},
        {QStringLiteral("minute"), RuleComponentValue::integer(fields.minute)},
    };
}

std::unique_ptr<ScheduleState>
ScheduleDateTimeTriggerProvider::makeState(const RuleTriggerSubscriptionKey& key, const QDateTime& now,
                                           const ScheduleCalendar& calendar) {
    auto configuration = DateTimeConfiguration::parse(key, calendar);
    if (!configuration) {
        return nullptr;
    }
    const auto next = nextDateTimeFireDate(*configuration, now, now, calendar);
    if (!next) {
        return nullptr;
    }
    auto state = std::make_unique<DateTimeState>();
    state->configuration = std::move(*configuration);
    state->nextFireDate = *next;
    return state;
}

RuleComponentValue::Dictionary
ScheduleDateTimeTriggerProvider::firePayload(ScheduleState& state, const ScheduleCalendar& calendar) {
    return dateTimePayload(state.nextFireDate, dateTimeState(state).configuration.mode, calendar);
}

std::optional<QDateTime>
ScheduleDateTimeTriggerProvider::nextFireDateAfterFire(const ScheduleState& state, const QDateTime& now,
                                                       const ScheduleCalendar& calendar) {
    // A moment fired a little early, as one due with an earlier one, is not found again.
    const QDateTime reference = std::max(now, state.nextFireDate);
    return nextDateTimeFireDate(dateTimeState(state).configuration, reference, now, calendar);
}

std::optional<QDateTime> ScheduleDateTimeTriggerProvider::nextFireDateAfterClockChange(
    const ScheduleState& state, const QDateTime& now, const ScheduleCalendar& calendar) {
    return nextDateTimeFireDate(dateTimeState(state).configuration, now, now, calendar);
}

} // namespace mivo
