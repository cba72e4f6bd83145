#pragma once

#include "engine/triggers/rule_trigger_subscription_key.h"
#include "model/document/rule_component_value.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QString>
#include <compare>
#include <optional>
#include <set>

namespace mivo {

class ScheduleCalendar;

/// A time of day. The hour is 0-23, or 24 (with 0 minutes and seconds) only as the end of a
/// daily window, which then lies after every time of day.
struct TimeOfDay {
    int hour = 0;
    int minute = 0;
    int second = 0;

    /// A text "H:M" or "H:M:S". Pieces that are not decimal integers are dropped, and two or
    /// three numbers must remain (the third piece keeps any further ":"). "24:00" and
    /// "24:00:00" read as the end of the day only when `allowsEndOfDay`. Anything but a text,
    /// and any number out of range, gives none.
    static std::optional<TimeOfDay> parse(const RuleComponentValue* value, bool allowsEndOfDay);
    /// The hour, minute and second of `moment` on `calendar`.
    static TimeOfDay of(const QDateTime& moment, const ScheduleCalendar& calendar);

    friend auto operator<=>(const TimeOfDay&, const TimeOfDay&) = default;
};

/// A day of the year without a year: month 1-12, day 1-31, not compared with the month's length.
struct MonthDay {
    qint64 month = 0;
    qint64 day = 0;

    /// The "month-day" items of a comma-separated text; items are not trimmed, and an item that
    /// does not give two numbers in range is skipped. Anything but a text gives none.
    static std::set<MonthDay> parseSet(const RuleComponentValue* value);

    friend auto operator<=>(const MonthDay&, const MonthDay&) = default;
};

/// The numbers of a comma-separated text (pieces trimmed, what does not convert dropped);
/// anything but a text gives the empty set.
std::set<qint64> parseScheduleIntegerSet(const RuleComponentValue* value);

/// `count` seconds, minutes or hours (the unit compared exactly) in seconds; none for another
/// unit or a length that does not fit 64-bit milliseconds.
std::optional<double> intervalSeconds(qint64 count, const QString& unit);

/// The configured parameters of a schedule key, as `configuredParameters` decodes them but with
/// texts in their configured case: frequency and unit names are compared exactly.
RuleComponentValue::Dictionary scheduleParameters(const RuleTriggerSubscriptionKey& key);

/// What a date-and-time schedule key configures. Every field is filled whatever the mode.
struct DateTimeConfiguration {
    /// "once", "daily", "weekly", "monthly", "yearly", or any other text, kept as configured
    /// (which then never fires).
    QString mode;
    std::optional<QDateTime> onceDate;
    TimeOfDay dailyTime;
    /// 1 Sunday … 7 Saturday; other numbers are kept.
    std::set<qint64> weeklyWeekdays;
    TimeOfDay weeklyTime;
    /// Numbers outside 1-31 are kept (and never fire).
    std::set<qint64> monthlyDays;
    TimeOfDay monthlyTime;
    std::set<MonthDay> yearlyDates;
    TimeOfDay yearlyTime;

    /// None for a "once" schedule without a date. Unreadable times fall back to the time of day
    /// of the once date on `calendar` (00:00:00 without one).
    static std::optional<DateTimeConfiguration> parse(const RuleTriggerSubscriptionKey& key,
                                                      const ScheduleCalendar& calendar);

    friend bool operator==(const DateTimeConfiguration&, const DateTimeConfiguration&) = default;
};

/// What an interval schedule key configures: a grid of `interval` seconds, optionally bounded by
/// dates and a daily window (whose end may lie before its start: it then spans midnight).
struct IntervalConfiguration {
    /// Greater than 0.
    double interval = 0;
    /// At least 1.
    qint64 intervalValue = 1;
    /// "seconds", "minutes" or "hours".
    QString intervalUnit;
    std::optional<TimeOfDay> startTime;
    std::optional<QDateTime> startDate;
    std::optional<TimeOfDay> endTime;
    std::optional<QDateTime> endDate;

    /// The interval in whole milliseconds, the unit the grid is laid out in.
    qint64 intervalMSecs() const;

    /// None without a whole count of at least 1 or with an unknown unit ("minutes" when none
    /// is configured).
    static std::optional<IntervalConfiguration> parse(const RuleTriggerSubscriptionKey& key);

    friend bool operator==(const IntervalConfiguration&, const IntervalConfiguration&) = default;
};

} // namespace mivo
