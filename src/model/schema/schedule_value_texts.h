#pragma once

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>
#include <set>

// Stored text forms of schedule choices and their display texts. Integer sets are ascending
// numbers joined with "," ("1,3,5"), yearly dates month-day pairs ("3-15,12-25"), times of
// day "HH:MM:SS". Readers are tolerant and never fail; display texts follow the user's current
// locale and time zone, read at each call. Weekdays are numbered 1 (Sunday) to 7.

namespace mivo {

/// The numbers of a comma-separated text; pieces are trimmed, and those that are not decimal
/// integers (an optional sign allowed) within 64 bits are skipped.
std::set<qint64> parseIntegerSet(const QString& text);
/// Ascending, joined with "," and no spaces.
QString integerSetText(const std::set<qint64>& numbers);

/// The short weekday names of the stored set, Sunday first; the fallback when none is named.
QString weekdayListText(const QString& stored, const QString& fallback);
/// The English month abbreviations of the stored set, whatever the locale; the fallback when
/// none is named.
QString monthListText(const QString& stored, const QString& fallback);
/// The days ascending, joined with ", "; "days" when there are none.
QString monthDayListText(const QString& stored);

/// Short stand-alone weekday names of the current locale, Sunday first.
QStringList shortWeekdayNames();
/// Very short stand-alone weekday names of the current locale, Sunday first.
QStringList weekdaySymbols();
/// "Jan" to "Dec".
QStringList posixShortMonthNames();
/// The short month name of the instant's month in the current locale and time zone.
QString monthTitle(const QDateTime& instant);

/// A yearly date. Not checked on reading: 13-40 is kept as it is.
struct RuleMonthDay {
    qint64 month = 0;
    qint64 day = 0;

    /// The pairs of a stored list, sorted by month, then day; unreadable pieces are skipped,
    /// repeated pairs kept.
    static QList<RuleMonthDay> parseList(const QString& stored);
    /// The stored form: "month-day" pairs ascending, joined with ",".
    static QString listValue(const std::set<RuleMonthDay>& monthDays);
    /// "Mar 15" in the current locale; "13/40" for a month without a name.
    static QString title(const RuleMonthDay& monthDay);
    /// The titles of a stored list joined with ", "; "dates" when it is empty.
    static QString listText(const QString& stored);

    friend auto operator<=>(const RuleMonthDay&, const RuleMonthDay&) = default;
    friend size_t qHash(const RuleMonthDay& monthDay, size_t seed = 0) {
        return qHashMulti(seed, monthDay.month, monthDay.day);
    }
};

struct RuleTimeOfDay {
    int hour = 0;
    int minute = 0;
    int second = 0;

    friend bool operator==(const RuleTimeOfDay&, const RuleTimeOfDay&) = default;
};

/// Hours, minutes and seconds of an "H:M:S" text; missing or unreadable parts count as 0 and
/// each part is clamped to its range. With `maximumHour` 24, "24:00" (any seconds) reads as the
/// end of the day, 24:00:00; otherwise hours stop at 23.
RuleTimeOfDay parseTimeOfDay(const QString& text, int maximumHour);

/// The instant without its fraction of a second.
QDateTime wholeSecondDate(const QDateTime& instant);

} // namespace mivo
