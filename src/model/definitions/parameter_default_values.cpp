#include "model/definitions/parameter_default_values.h"

#include "model/schema/schedule_value_texts.h"

#include <cmath>

namespace mivo {

namespace {

QDateTime offsetInstant(const QDateTime& now, double seconds) {
    return now.addMSecs(static_cast<qint64>(std::llround(seconds * 1000.0)));
}

/// 1 for Sunday to 7 for Saturday, as the stored weekday lists number them.
int sundayFirstWeekday(const QDate& date) { return date.dayOfWeek() % 7 + 1; }

} // namespace

RuleComponentValue makeDefaultValue(const RuleParameterDefaultValueFactory& factory, const QDateTime& now) {
    using Case = RuleParameterDefaultValueFactory::Case;
    switch (factory.kind) {
    case Case::dateOffset:
        return RuleComponentValue::date(wholeSecondDate(offsetInstant(now, factory.seconds)));
    case Case::timeOffset: {
        const QTime time = offsetInstant(now, factory.seconds).toLocalTime().time();
        return RuleComponentValue::string(QStringLiteral("%1:%2:%3")
                                              .arg(time.hour(), 2, 10, QLatin1Char('0'))
                                              .arg(time.minute(), 2, 10, QLatin1Char('0'))
                                              .arg(time.second(), 2, 10, QLatin1Char('0')));
    }
    case Case::currentWeekdayList:
        return RuleComponentValue::string(QString::number(sundayFirstWeekday(now.toLocalTime().date())));
    case Case::currentDayList:
        return RuleComponentValue::string(QString::number(now.toLocalTime().date().day()));
    case Case::currentMonthDayList: {
        const QDate today = now.toLocalTime().date();
        return RuleComponentValue::string(QStringLiteral("%1-%2").arg(today.month()).arg(today.day()));
    }
    }
    return {};
}

RuleComponentValue normalizedValue(const RuleValueSchema& schema, const RuleComponentValue& value) {
    if (const QDateTime* time = value.asTime(); time && schema.valueType == RuleValueType::time) {
        return RuleComponentValue::time(wholeSecondDate(*time));
    }
    if (const QDateTime* date = value.asDate(); date && schema.valueType == RuleValueType::date) {
        if (schema.display == RuleValueDisplay::dateTimePicker || !date->isValid()) {
            return RuleComponentValue::date(wholeSecondDate(*date));
        }
        // startOfDay knows the days that begin after midnight (a time-zone change at 00:00).
        return RuleComponentValue::date(date->toLocalTime().date().startOfDay().toUTC());
    }
    return value;
}

RuleComponentValue::Dictionary applyingDefaultValues(const RuleComponentDefinition& definition,
                                                     RuleComponentValue::Dictionary values,
                                                     bool includeFactoryDefaults, const QDateTime& now) {
    for (const RuleParameterDefinition& parameter : definition.parameters) {
        if (values.contains(parameter.id)) {
            continue;
        }
        if (parameter.defaultValue) {
            values.emplace(parameter.id, *parameter.defaultValue);
        } else if (includeFactoryDefaults && parameter.defaultValueFactory) {
            values.emplace(parameter.id, makeDefaultValue(*parameter.defaultValueFactory, now));
        }
    }
    for (const RuleParameterDefinition& parameter : definition.parameters) {
        if (const auto found = values.find(parameter.id); found != values.end()) {
            found->second = normalizedValue(parameter.schema, found->second);
        }
    }
    return values;
}

RuleComponentValue::Dictionary completingStoredValues(const RuleComponentDefinition& definition,
                                                      RuleComponentValue::Dictionary values) {
    for (const RuleParameterDefinition& parameter : definition.parameters) {
        if (parameter.defaultValue && !values.contains(parameter.id)) {
            values.emplace(parameter.id, *parameter.defaultValue);
        }
    }
    return values;
}

} // namespace mivo
