#pragma once

#include <QDate>
#include <QDateTime>
#include <QTimeZone>
#include <memory>
#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class Calendar;
U_NAMESPACE_END

namespace mivo {

struct TimeOfDay;

/// The Gregorian calendar in one time zone, for every calendar question of the schedules. ICU
/// answers the wall-time ones Qt cannot: a time of day skipped when the clocks go forward
/// resolves to the first moment after the gap, one repeated when they go back to its first
/// occurrence. Made for the zone of the moment; the schedules make a new one after a zone change.
/// Not thread-safe.
class ScheduleCalendar final {
public:
    explicit ScheduleCalendar(const QTimeZone& zone);
    ~ScheduleCalendar();
    ScheduleCalendar(ScheduleCalendar&&) noexcept;
    ScheduleCalendar& operator=(ScheduleCalendar&&) noexcept;

    struct Fields {
        int year = 0;
        int month = 0;
        int day = 0;
        /// 1 Sunday … 7 Saturday.
        int weekday = 0;
        int hour = 0;
        int minute = 0;
        int second = 0;
    };

    /// The calendar fields of `moment`; a field the calendar does not give is 0.
    Fields fields(const QDateTime& moment) const;
    /// The local day of `moment`.
    QDate date(const QDateTime& moment) const;
    /// `time` (an hour 0-23) on `day`, resolved as the class says; invalid only for a day
    /// the calendar cannot represent.
    QDateTime moment(const QDate& day, const TimeOfDay& time) const;

private:
    std::unique_ptr<icu::Calendar> m_calendar;
};

} // namespace mivo
