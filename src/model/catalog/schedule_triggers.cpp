#include "model/catalog/definition_conventions.h"
#include "model/catalog/trigger_definitions.h"
#include "model/catalog/trigger_keys.h"

namespace mivo {

using namespace Qt::StringLiterals;

namespace {

/// How far ahead a new schedule's date and times start.
constexpr double kNewScheduleLeadSeconds = 300;

RuleComponentDefinition scheduleTrigger(qint64 sortOrder, const RuleDefinitionTexts& texts) {
    return definedComponent(RuleComponentKind::trigger, RuleCategories::schedule(), sortOrder, texts);
}

/// A parameter of one frequency's group: required only while the frequency is selected, and
/// filled by its factory when a new schedule is made.
RuleParameterDefinition frequencyParameter(const QString& id, const QString& title,
                                           const RuleValueSchema& schema, const QString& frequency,
                                           RuleParameterDefaultValueFactory factory) {
    RuleParameterDefinition parameter = definedParameter(id, title, schema, false);
    parameter.requiredWhen = requiredWhenValue(u"scheduleFrequency"_s, {frequency});
    parameter.defaultValueFactory = factory;
    return parameter;
}

RuleParameterDefinition withDefault(RuleParameterDefinition parameter, RuleComponentValue value) {
    parameter.defaultValue = std::move(value);
    return parameter;
}

} // namespace

void appendScheduleTriggers(QList<RuleComponentDefinition>& definitions) {
    using Factory = RuleParameterDefaultValueFactory;
    const Factory timeAhead = Factory::timeOffset(kNewScheduleLeadSeconds);

    RuleComponentDefinition dateTime =
        scheduleTrigger(1, {TriggerKeys::scheduleDateTime,
                            u"Scheduled Date & Time"_s,
                            u"Runs when a configured calendar date or time is reached."_s,
                            u"Scheduled {scheduleFrequency}."_s,
                            {u"date"_s, u"time"_s, u"once"_s, u"daily"_s, u"weekly"_s, u"monthly"_s,
                             u"yearly"_s, u"calendar"_s}});
    dateTime.parameters = {
        withDefault(definedParameter(u"scheduleFrequency"_s, u"Schedule Frequency"_s,
                                     RuleValueSchema::scheduleFrequency(), false),
                    RuleComponentValue::string(u"once"_s)),
        frequencyParameter(u"onceDate"_s, u"Date & Time"_s, RuleValueSchema::dateTime(), u"once"_s,
                           Factory::dateOffset(kNewScheduleLeadSeconds)),
        frequencyParameter(u"dailyTime"_s, u"Time"_s, RuleValueSchema::scheduleTime(), u"daily"_s, timeAhead),
        frequencyParameter(u"weeklyWeekdays"_s, u"Weekdays"_s, RuleValueSchema::weekdays(), u"weekly"_s,
                           Factory::currentWeekdayList()),
        frequencyParameter(u"weeklyTime"_s, u"Time"_s, RuleValueSchema::scheduleTime(), u"weekly"_s,
                           timeAhead),
        frequencyParameter(u"monthlyDays"_s, u"Days"_s, RuleValueSchema::monthDays(), u"monthly"_s,
                           Factory::currentDayList()),
        frequencyParameter(u"monthlyTime"_s, u"Time"_s, RuleValueSchema::scheduleTime(), u"monthly"_s,
                           timeAhead),
        frequencyParameter(u"yearlyDates"_s, u"Dates"_s, RuleValueSchema::yearlyDates(), u"yearly"_s,
                           Factory::currentMonthDayList()),
        frequencyParameter(u"yearlyTime"_s, u"Time"_s, RuleValueSchema::scheduleTime(), u"yearly"_s,
                           timeAhead),
    };
    definitions.append(dateTime);

    RuleComponentDefinition interval = scheduleTrigger(
        2, {TriggerKeys::scheduleInterval,
            u"Timed Repeat"_s,
            u"Runs when the configured interval elapses within the selected time range."_s,
            u"The timer repeats every {everyValue} {everyUnit} between {startTime} and {endTime}."_s,
            {u"timer"_s, u"timed"_s, u"interval"_s, u"repeat"_s, u"repeating"_s, u"every"_s, u"seconds"_s,
             u"minutes"_s, u"hours"_s}});
    interval.parameters = {
        withDefault(definedParameter(u"everyValue"_s, u"Value"_s, RuleValueSchema::compactCount(), false),
                    RuleComponentValue::number(5)),
        withDefault(definedParameter(u"everyUnit"_s, u"Unit"_s, RuleValueSchema::intervalUnit(), false),
                    RuleComponentValue::string(u"minutes"_s)),
        withDefault(
            definedParameter(u"startTime"_s, u"Start Time"_s, RuleValueSchema::scheduleStartTime(), true),
            RuleComponentValue::string(u"00:00"_s)),
        definedParameter(u"startDate"_s, u"Start Date"_s, RuleValueSchema::date(), false),
        // "24:00" is the end of the day, not the start of its last minute.
        withDefault(definedParameter(u"endTime"_s, u"End Time"_s, RuleValueSchema::scheduleEndTime(), true),
                    RuleComponentValue::string(u"24:00"_s)),
        definedParameter(u"endDate"_s, u"End Date"_s, RuleValueSchema::date(), false),
    };
    definitions.append(interval);
}

} // namespace mivo
