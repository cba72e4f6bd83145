#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QStringList>
#include <QTimeZone>
#include <optional>
#include <vector>

namespace mivo {

/// One day of a month grid.
struct RuleInlineDateCell {
    QDate date;
    bool isInVisibleMonth = false;
    bool isSelected = false;
    bool isToday = false;
    /// Before today: shown dimmed and not pickable.
    bool isDisabled = false;

    bool operator==(const RuleInlineDateCell&) const = default;
};

/// The month grids of the date and yearly-date popovers, on the Gregorian calendar. Days are
/// dates in the user's time zone; "today" and "now" are handed in by the caller from its clock.
namespace RuleInlineDateCalendar {

constexpr int cellCount = 42;

/// The first day of `date`'s month.
QDate startOfMonth(QDate date);
/// `month` moved by `months` whole months, at the first day of the resulting month.
QDate addingMonths(QDate month, int months);
/// The 42 days from the start of the week that holds the month's first day, weeks starting
/// on `locale`'s first day of the week. Flags are set against `selectedDay` and `today`.
std::vector<RuleInlineDateCell> cells(QDate visibleMonth, const QLocale& locale,
                                      std::optional<QDate> selectedDay, QDate today);
/// The seven column headings: the locale's short weekday names, starting with its first day of
/// the week.
QStringList weekdayHeadings(const QLocale& locale);
/// "MMM yyyy" in the locale ("Mar 2026").
QString monthTitle(QDate month, const QLocale& locale);

/// The moment that picking `day` with the given time stores, or none when `day` lies before
/// today or the time does not exist on that day. A moment before `now` becomes `now` plus 60
/// seconds: the picker never stores the past.
std::optional<QDateTime> pickedMoment(QDate day, int hour, int minute, int second, const QDateTime& now,
                                      const QTimeZone& zone);

} // namespace RuleInlineDateCalendar

} // namespace mivo
