#include "triggers/schedule_next_fire_date.h"

#include "triggers/schedule_calendar.h"

#include <array>
#include <functional>

namespace mivo {

namespace {

constexpr TimeOfDay kMidnight{0, 0, 0};

// Calendar weekday (1 Sunday … 7 Saturday) of a day.
int calendarWeekday(const QDate& day) { return day.dayOfWeek() % 7 + 1; }

// The first moment after `reference` that is `time` on a day within `days` days of the
// reference's day that `matches`.
std::optional<QDateTime> nextTimeOnDays(const ScheduleCalendar& calendar, const QDateTime& reference,
                                        const TimeOfDay& time, int days,
                                        const std::function<bool(const QDate&)>& matches) {
    const QDate first = calendar.date(reference);
    for (int offset = 0; offset <= days; ++offset) {
        const QDate day = first.addDays(offset);
        if (matches && !matches(day)) {
            continue;
        }
        const QDateTime moment = calendar.moment(day, time);
        if (moment.isValid() && moment > reference) {
            return moment;
        }
    }
    return std::nullopt;
}

// `time` on `day` of the month; in a month without that day, the start of the next day.
QDateTime momentOnMonthDay(const ScheduleCalendar& calendar, int year, int month, qint64 day,
                           const TimeOfDay& time) {
    const QDate first(year, month, 1);
    if (day <= first.daysInMonth()) {
        return calendar.moment(QDate(year, month, int(day)), time);
    }
    return calendar.moment(first.addMonths(1), kMidnight);
}

std::optional<QDateTime> earliest(const std::optional<QDateTime>& left,
                                  const std::optional<QDateTime>& right) {
    if (!left) {
        return right;
    }
    return right && *right < *left ? right : left;
}

// A sum of milliseconds that cannot overflow on the way, checked against qint64 at the end.
__extension__ typedef __int128 WideMSecs;

QDateTime addMSecs(const QDateTime& moment, WideMSecs milliseconds, bool& overflow) {
    const WideMSecs result = WideMSecs(moment.toMSecsSinceEpoch()) + milliseconds;
    overflow = result > std::numeric_limits<qint64>::max() || result < std::numeric_limits<qint64>::min();
    return overflow ? QDateTime() : QDateTime::fromMSecsSinceEpoch(qint64(result), QTimeZone::utc());
}

// The first moment of the grid through `candidate` at or after `target`.
std::optional<QDateTime> firstGridMomentFrom(const QDateTime& candidate, const QDateTime& target,
                                             qint64 intervalMSecs) {
    if (candidate >= target) {
        return candidate;
    }
    const WideMSecs gap = WideMSecs(target.toMSecsSinceEpoch()) - candidate.toMSecsSinceEpoch();
    const WideMSecs steps = (gap + intervalMSecs - 1) / intervalMSecs;
    bool overflow = false;
    const QDateTime result = addMSecs(candidate, steps * intervalMSecs, overflow);
    return overflow ? std::nullopt : std::optional(result);
}

} // namespace

namespace {

std::optional<QDateTime> nextOnceFireDate(const DateTimeConfiguration& configuration,
                                          const QDateTime& reference, const QDateTime&,
                                          const ScheduleCalendar&) {
    if (configuration.onceDate && *configuration.onceDate > reference) {
        return configuration.onceDate;
    }
    return std::nullopt;
}

std::optional<QDateTime> nextDailyFireDate(const DateTimeConfiguration& configuration,
                                           const QDateTime& reference, const QDateTime&,
                                           const ScheduleCalendar& calendar) {
    // Two days cover a time already past today and a reference inside a repeated hour.
    return nextTimeOnDays(calendar, reference, configuration.dailyTime, 2, {});
}

std::optional<QDateTime> nextWeeklyFireDate(const DateTimeConfiguration& configuration,
                                            const QDateTime& reference, const QDateTime& now,
                                            const ScheduleCalendar& calendar) {
    std::set<qint64> weekdays = configuration.weeklyWeekdays;
    if (weekdays.empty()) {
        weekdays.insert(calendar.fields(now).weekday);
    }
    std::optional<QDateTime> result;
    for (const qint64 weekday : weekdays) {
        // Numbers outside the week name no day.
        if (weekday < 1 || weekday > 7) {
            continue;
        }
        result = earliest(
            result, nextTimeOnDays(calendar, reference, configuration.weeklyTime, 8,
                                   [weekday](const QDate& day) { return calendarWeekday(day) == weekday; }));
    }
    return result;
}

std::optional<QDateTime> nextMonthlyFireDate(const DateTimeConfiguration& configuration,
                                             const QDateTime& reference, const QDateTime& now,
                                             const ScheduleCalendar& calendar) {
    std::set<qint64> days = configuration.monthlyDays;
    if (days.empty()) {
        days.insert(calendar.fields(now).day);
    }
    const QDate start = calendar.date(reference);
    std::optional<QDateTime> result;
    for (const qint64 day : days) {
        if (day < 1 || day > 31) {
            continue;
        }
        // Every day 1-31 comes (or its stand-in, the next month's first) within two months.
        for (int offset = 0; offset <= 3; ++offset) {
            const QDate month = QDate(start.year(), start.month(), 1).addMonths(offset);
            const QDateTime moment =
                momentOnMonthDay(calendar, month.year(), month.month(), day, configuration.monthlyTime);
            if (moment.isValid() && moment > reference) {
                result = earliest(result, moment);
                break;
            }
        }
    }
    return result;
}

std::optional<QDateTime> nextYearlyFireDate(const DateTimeConfiguration& configuration,
                                            const QDateTime& reference, const QDateTime& now,
                                            const ScheduleCalendar& calendar) {
    std::set<MonthDay> dates = configuration.yearlyDates;
    if (dates.empty()) {
        const ScheduleCalendar::Fields today = calendar.fields(now);
        dates.insert(MonthDay{today.month, today.day});
    }
    const int startYear = calendar.date(reference).year();
    std::optional<QDateTime> result;
    for (const MonthDay& date : dates) {
        if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31) {
            continue;
        }
        // A day the month lacks stands in every year, so the next year at the latest answers.
        for (int offset = 0; offset <= 1; ++offset) {
            const QDateTime moment = momentOnMonthDay(calendar, startYear + offset, int(date.month), date.day,
                                                      configuration.yearlyTime);
            if (moment.isValid() && moment > reference) {
                result = earliest(result, moment);
                break;
            }
        }
    }
    return result;
}

} // namespace

std::optional<ScheduleFrequency> ScheduleFrequency::named(const QString& name) {
    static const std::array<std::pair<const char16_t*, NextFireDate>, 5> frequencies{{
        {u"once", nextOnceFireDate},
        {u"daily", nextDailyFireDate},
        {u"weekly", nextWeeklyFireDate},
        {u"monthly", nextMonthlyFireDate},
        {u"yearly", nextYearlyFireDate},
    }};
    for (const auto& [frequencyName, next] : frequencies) {
        if (name == QStringView(frequencyName)) {
            return ScheduleFrequency{name, next};
        }
    }
    return std::nullopt;
}

std::optional<QDateTime> nextDateTimeFireDate(const DateTimeConfiguration& configuration,
                                              const QDateTime& reference, const QDateTime& now,
                                              const ScheduleCalendar& calendar) {
    const auto frequency = ScheduleFrequency::named(configuration.mode);
    return frequency ? frequency->nextFireDate(configuration, reference, now, calendar) : std::nullopt;
}

bool isInsideTimeWindow(const QDateTime& moment, const IntervalConfiguration& configuration,
                        const ScheduleCalendar& calendar) {
    const auto& start = configuration.startTime;
    const auto& end = configuration.endTime;
    if (!start && !end) {
        return true;
    }
    const TimeOfDay time = TimeOfDay::of(moment, calendar);
    if (!start) {
        return time <= *end;
    }
    if (!end) {
        return time >= *start;
    }
    if (*end >= *start) {
        return *start <= time && time <= *end;
    }
    return time >= *start || time <= *end;
}

std::optional<QDateTime> nextIntervalFireDate(const IntervalConfiguration& configuration,
                                              const std::optional<QDateTime>& previous, const QDateTime& now,
                                              const ScheduleCalendar& calendar) {
    const qint64 interval = configuration.intervalMSecs();
    if (interval <= 0) {
        return std::nullopt;
    }
    const QDateTime lower =
        configuration.startDate && *configuration.startDate >= now ? *configuration.startDate : now;
    bool overflow = false;
    std::optional<QDateTime> candidate = previous ? addMSecs(*previous, interval, overflow) : lower;
    if (overflow) {
        return std::nullopt;
    }
    // Moments missed (asleep, or the clock moved on) are skipped, not made up.
    candidate = firstGridMomentFrom(*candidate, lower, interval);
    const TimeOfDay windowStart = configuration.startTime.value_or(kMidnight);
    for (int examined = 0; candidate && examined < kMaximumIntervalCandidates; ++examined) {
        if (configuration.endDate && *candidate > *configuration.endDate) {
            return std::nullopt;
        }
        if (isInsideTimeWindow(*candidate, configuration, calendar)) {
            return candidate;
        }
        // Outside the window no grid moment counts until the window opens again: go straight
        // to the first one at or after its next start, so a short interval does not exhaust the
        // limit overnight.
        const auto opens = nextTimeOnDays(calendar, *candidate, windowStart, 2, {});
        if (!opens) {
            return std::nullopt;
        }
        candidate = firstGridMomentFrom(*candidate, *opens, interval);
    }
    return std::nullopt;
}

} // namespace mivo
