#include "triggers/schedule_configuration.h"

#include "model/document/signature_text.h"
#include "model/schema/schedule_value_texts.h"
#include "triggers/schedule_calendar.h"

#include <QStringList>

namespace mivo {

namespace {

using Dictionary = RuleComponentValue::Dictionary;

// The pieces of `text` between separators, empty ones dropped; the last of `maximum` pieces
// keeps the rest of the text, separators included.
QStringList splitAtMost(const QString& text, QChar separator, int maximum) {
    QStringList pieces;
    qsizetype start = 0;
    while (start < text.size()) {
        if (text[start] == separator) {
            ++start;
            continue;
        }
        if (pieces.size() == maximum - 1) {
            pieces.append(text.mid(start));
            break;
        }
        qsizetype end = text.indexOf(separator, start);
        if (end < 0) {
            end = text.size();
        }
        pieces.append(text.mid(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// An optional sign and decimal digits, nothing else, within 64 bits.
std::optional<qint64> decimalInteger(const QString& text) {
    qsizetype digits = text.startsWith(u'+') || text.startsWith(u'-') ? 1 : 0;
    if (digits == text.size()) {
        return std::nullopt;
    }
    for (qsizetype i = digits; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9') {
            return std::nullopt;
        }
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? std::optional(value) : std::nullopt;
}

QList<qint64> numbersOf(const QStringList& pieces) {
    QList<qint64> numbers;
    for (const QString& piece : pieces) {
        if (const auto number = decimalInteger(piece)) {
            numbers.append(*number);
        }
    }
    return numbers;
}

const RuleComponentValue* find(const Dictionary& parameters, const QString& id) {
    const auto found = parameters.find(id);
    return found == parameters.end() ? nullptr : &found->second;
}

std::optional<QString> textOf(const Dictionary& parameters, const QString& id) {
    const RuleComponentValue* value = find(parameters, id);
    const QString* text = value ? value->asString() : nullptr;
    return text ? std::optional(*text) : std::nullopt;
}

std::optional<QDateTime> dateOf(const Dictionary& parameters, const QString& id) {
    const RuleComponentValue* value = find(parameters, id);
    const QDateTime* date = value ? value->asDate() : nullptr;
    return date && date->isValid() ? std::optional(*date) : std::nullopt;
}

} // namespace

std::optional<TimeOfDay> TimeOfDay::parse(const RuleComponentValue* value, bool allowsEndOfDay) {
    const QString* text = value ? value->asString() : nullptr;
    if (!text) {
        return std::nullopt;
    }
    const QList<qint64> numbers = numbersOf(splitAtMost(*text, u':', 3));
    if (numbers.size() != 2 && numbers.size() != 3) {
        return std::nullopt;
    }
    const qint64 hour = numbers[0];
    const qint64 minute = numbers[1];
    const qint64 second = numbers.size() == 3 ? numbers[2] : 0;
    if (hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59) {
        return TimeOfDay{int(hour), int(minute), int(second)};
    }
    if (allowsEndOfDay && hour == 24 && minute == 0 && second == 0) {
        return TimeOfDay{24, 0, 0};
    }
    return std::nullopt;
}

TimeOfDay TimeOfDay::of(const QDateTime& moment, const ScheduleCalendar& calendar) {
    const ScheduleCalendar::Fields fields = calendar.fields(moment);
    return TimeOfDay{fields.hour, fields.minute, fields.second};
}

std::set<MonthDay> MonthDay::parseSet(const RuleComponentValue* value) {
    const QString* text = value ? value->asString() : nullptr;
    std::set<MonthDay> result;
    if (!text) {
        return result;
    }
    for (const QString& item : text->split(u',', Qt::SkipEmptyParts)) {
        const QList<qint64> numbers = numbersOf(splitAtMost(item, u'-', 2));
        if (numbers.size() == 2 && numbers[0] >= 1 && numbers[0] <= 12 && numbers[1] >= 1 &&
            numbers[1] <= 31) {
            result.insert(MonthDay{numbers[0], numbers[1]});
        }
    }
    return result;
}

std::set<qint64> parseScheduleIntegerSet(const RuleComponentValue* value) {
    const QString* text = value ? value->asString() : nullptr;
    return text ? parseIntegerSet(*text) : std::set<qint64>();
}

std::optional<double> intervalSeconds(qint64 count, const QString& unit) {
    qint64 factor = 0;
    if (unit == u"seconds") {
        factor = 1;
    } else if (unit == u"minutes") {
        factor = 60;
    } else if (unit == u"hours") {
        factor = 60 * 60;
    } else {
        return std::nullopt;
    }
    // The grid is laid out in milliseconds: a length that does not fit them is unusable.
    qint64 milliseconds = 0;
    if (__builtin_mul_overflow(count, factor * 1000, &milliseconds)) {
        return std::nullopt;
    }
    return double(count * factor);
}

Dictionary scheduleParameters(const RuleTriggerSubscriptionKey& key) {
    Dictionary parameters = key.configuredParameters({});
    // The decoder lower-cases texts for the filters that compare in lower case; read them again.
    for (const QString& part : splitSignatureText(key.signature, u'&')) {
        const qsizetype equals = indexOfUnescaped(part, u'=');
        if (equals > 0 && part.mid(equals + 1).startsWith(u"s:")) {
            parameters.insert_or_assign(
                unescapedSignatureText(part.left(equals)),
                RuleComponentValue::string(unescapedSignatureText(part.mid(equals + 3))));
        }
    }
    return parameters;
}

std::optional<DateTimeConfiguration> DateTimeConfiguration::parse(const RuleTriggerSubscriptionKey& key,
                                                                  const ScheduleCalendar& calendar) {
    const Dictionary parameters = scheduleParameters(key);
    DateTimeConfiguration configuration;
    configuration.mode =
        textOf(parameters, QStringLiteral("scheduleFrequency")).value_or(QStringLiteral("once"));
    configuration.onceDate = dateOf(parameters, QStringLiteral("onceDate"));
    if (configuration.mode == u"once" && !configuration.onceDate) {
        return std::nullopt;
    }
    const TimeOfDay fallback =
        configuration.onceDate ? TimeOfDay::of(*configuration.onceDate, calendar) : TimeOfDay{};
    const auto time = [&](const QString& id) {
        return TimeOfDay::parse(find(parameters, id), false).value_or(fallback);
    };
    configuration.dailyTime = time(QStringLiteral("dailyTime"));
    configuration.weeklyTime = time(QStringLiteral("weeklyTime"));
    configuration.monthlyTime = time(QStringLiteral("monthlyTime"));
    configuration.yearlyTime = time(QStringLiteral("yearlyTime"));
    configuration.weeklyWeekdays =
        parseScheduleIntegerSet(find(parameters, QStringLiteral("weeklyWeekdays")));
    configuration.monthlyDays = parseScheduleIntegerSet(find(parameters, QStringLiteral("monthlyDays")));
    configuration.yearlyDates = MonthDay::parseSet(find(parameters, QStringLiteral("yearlyDates")));
    return configuration;
}

qint64 IntervalConfiguration::intervalMSecs() const { return qint64(interval) * 1000; }

std::optional<IntervalConfiguration> IntervalConfiguration::parse(const RuleTriggerSubscriptionKey& key) {
    const Dictionary parameters = scheduleParameters(key);
    const RuleComponentValue* everyValue = find(parameters, QStringLiteral("everyValue"));
    const std::optional<qint64> count = everyValue ? everyValue->integerValue() : std::nullopt;
    if (!count || *count < 1) {
        return std::nullopt;
    }
    const QString unit = textOf(parameters, QStringLiteral("everyUnit")).value_or(QStringLiteral("minutes"));
    const std::optional<double> seconds = intervalSeconds(*count, unit);
    if (!seconds || *seconds <= 0) {
        return std::nullopt;
    }
    IntervalConfiguration configuration;
    configuration.interval = *seconds;
    configuration.intervalValue = *count;
    configuration.intervalUnit = unit;
    configuration.startDate = dateOf(parameters, QStringLiteral("startDate"));
    configuration.endDate = dateOf(parameters, QStringLiteral("endDate"));
    configuration.startTime = TimeOfDay::parse(find(parameters, QStringLiteral("startTime")), false);
    configuration.endTime = TimeOfDay::parse(find(parameters, QStringLiteral("endTime")), true);
    return configuration;
}

} // namespace mivo
