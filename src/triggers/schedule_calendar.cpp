#include "triggers/schedule_calendar.h"

#include "triggers/schedule_configuration.h"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

namespace mivo {

namespace {

std::unique_ptr<icu::Calendar> makeCalendar(const QTimeZone& zone) {
    const QByteArray id = zone.isValid() ? zone.id() : QByteArray("UTC");
    icu::TimeZone* icuZone = icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id.toStdString()));
    if (*icuZone == icu::TimeZone::getUnknown()) {
        // An id ICU does not know (a POSIX rule in TZ, say): the host's zone, which the clock
        // keeps as ICU's default, rather than ICU's stand-in, UTC.
        delete icuZone;
        icuZone = icu::TimeZone::createDefault();
    }
    UErrorCode status = U_ZERO_ERROR;
    // Takes ownership of the zone. Gregorian whatever calendar the locale prefers: the
    // configured days are Gregorian ones.
    auto calendar = std::make_unique<icu::GregorianCalendar>(icuZone, icu::Locale::getRoot(), status);
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        calendar = std::make_unique<icu::GregorianCalendar>(icu::TimeZone::getGMT()->clone(),
                                                            icu::Locale::getRoot(), status);
    }
    calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    calendar->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    return calendar;
}

} // namespace

ScheduleCalendar::ScheduleCalendar(const QTimeZone& zone)
    : m_calendar(makeCalendar(zone)) {}

ScheduleCalendar::~ScheduleCalendar() = default;
ScheduleCalendar::ScheduleCalendar(ScheduleCalendar&&) noexcept = default;
ScheduleCalendar& ScheduleCalendar::operator=(ScheduleCalendar&&) noexcept = default;

ScheduleCalendar::Fields ScheduleCalendar::fields(const QDateTime& moment) const {
    UErrorCode status = U_ZERO_ERROR;
    m_calendar->setTime(UDate(moment.toMSecsSinceEpoch()), status);
    const auto field = [&](UCalendarDateFields name) {
        UErrorCode fieldStatus = U_ZERO_ERROR;
        const int32_t value = m_calendar->get(name, fieldStatus);
        return U_FAILURE(status) || U_FAILURE(fieldStatus) ? 0 : int(value);
    };
    return Fields{field(UCAL_EXTENDED_YEAR), field(UCAL_MONTH) + 1,   field(UCAL_DAY_OF_MONTH),
                  field(UCAL_DAY_OF_WEEK),   field(UCAL_HOUR_OF_DAY), field(UCAL_MINUTE),
                  field(UCAL_SECOND)};
}

QDate ScheduleCalendar::date(const QDateTime& moment) const {
    const Fields f = fields(moment);
    return QDate(f.year, f.month, f.day);
}

QDateTime ScheduleCalendar::moment(const QDate& day, const TimeOfDay& time) const {
    m_calendar->clear();
    m_calendar->set(day.year(), day.month() - 1, day.day(), time.hour, time.minute, time.second);
    UErrorCode status = U_ZERO_ERROR;
    const UDate result = m_calendar->getTime(status);
    if (U_FAILURE(status)) {
        return {};
    }
    return QDateTime::fromMSecsSinceEpoch(qint64(result), QTimeZone::utc());
}

} // namespace mivo
