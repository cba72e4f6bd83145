#pragma once

#include "triggers/schedule_configuration.h"

#include <QDateTime>
#include <optional>

namespace mivo {

class ScheduleCalendar;

/// The frequencies a date-and-time schedule knows, each with the search for its next moment.
/// Names are compared exactly: "Daily" is no frequency and never fires.
struct ScheduleFrequency {
    using NextFireDate = std::optional<QDateTime> (*)(const DateTimeConfiguration&,
                                                      const QDateTime& reference, const QDateTime& now,
                                                      const ScheduleCalendar&);
    QString name;
    NextFireDate nextFireDate = nullptr;

    static std::optional<ScheduleFrequency> named(const QString& name);
};

/// The first moment strictly after `reference` that the configuration's frequency names; none
/// for an unknown mode or when no moment is left. `now` stands in for an empty set of weekdays,
/// days or dates (the current one). A day the month lacks (31 April, 29 February in a common
/// year) gives the start of the next day; a skipped time of day the first moment after the gap;
/// a repeated one its first occurrence.
std::optional<QDateTime> nextDateTimeFireDate(const DateTimeConfiguration& configuration,
                                              const QDateTime& reference, const QDateTime& now,
                                              const ScheduleCalendar& calendar);

/// Whether the time of day of `moment` lies in the configuration's daily window (both ends
/// included; an end before the start spans midnight).
bool isInsideTimeWindow(const QDateTime& moment, const IntervalConfiguration& configuration,
                        const ScheduleCalendar& calendar);

/// Candidates (grid moments, or jumps to the next window) examined at most in one computation.
inline constexpr int kMaximumIntervalCandidates = 10000;

/// The next moment of the configuration's grid: the first at or after `now` (or the start date
/// ahead), continuing from `previous` when given (else starting there), inside the daily window
/// and not after the end date. Outside the window the search jumps to the first grid moment at or
/// after the next window start. None when the end date has passed or no moment is found within
/// the limit.
std::optional<QDateTime> nextIntervalFireDate(const IntervalConfiguration& configuration,
                                              const std::optional<QDateTime>& previous, const QDateTime& now,
                                              const ScheduleCalendar& calendar);

} // namespace mivo
