#include "storage/rule_backup_calendar.h"

#include <QTimeZone>
#include <memory>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

namespace mivo {

namespace {

QString localeFromEnvironment() {
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
        QString value = qEnvironmentVariable(variable);
        // "de_DE.UTF-8@euro" -> "de_DE"; ICU reads the rest as keywords it does not expect.
        value = value.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
        if (!value.isEmpty()) {
            return value == QLatin1String("C") || value == QLatin1String("POSIX")
                       ? QStringLiteral("en_US_POSIX")
                       : value;
        }
    }
    return QStringLiteral("en_US_POSIX");
}

} // namespace

RuleBackupCalendar::RuleBackupCalendar(QByteArray timeZoneID, QString localeName)
    : m_timeZoneID(std::move(timeZoneID))
    , m_localeName(std::move(localeName)) {}

RuleBackupCalendar RuleBackupCalendar::system() {
    return RuleBackupCalendar(QTimeZone::systemTimeZoneId(), localeFromEnvironment());
}

RuleBackupCalendar::Components RuleBackupCalendar::components(const QDateTime& moment) const {
    // ICU calendars are not thread-safe; one per call keeps this usable from any queue.
    icu::TimeZone* zone =
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(m_timeZoneID.toStdString()));
    const icu::Locale locale(m_localeName.toUtf8().constData());
    UErrorCode status = U_ZERO_ERROR;
    // Takes ownership of the zone.
    icu::GregorianCalendar calendar(zone, locale, status);
    Components result;
    if (U_FAILURE(status)) {
        // Unreachable with a valid zone and locale; fall back to UTC fields with ISO weeks.
        const QDateTime utc = moment.toUTC();
        int weekYear = 0;
        result = {utc.date().year(),
                  utc.date().month(),
                  utc.date().day(),
                  utc.time().hour(),
                  utc.time().minute(),
                  0,
                  utc.date().weekNumber(&weekYear)};
        result.weekYear = weekYear;
        return result;
    }
    calendar.setTime(UDate(moment.toMSecsSinceEpoch()), status);
    const auto field = [&](UCalendarDateFields name) {
        UErrorCode fieldStatus = U_ZERO_ERROR;
        const int32_t value = calendar.get(name, fieldStatus);
        // A field the calendar does not supply is written as 0.
        return U_FAILURE(fieldStatus) ? 0 : int(value);
    };
    result.year = field(UCAL_EXTENDED_YEAR);
    result.month = field(UCAL_MONTH) + 1;
    result.day = field(UCAL_DAY_OF_MONTH);
    result.hour = field(UCAL_HOUR_OF_DAY);
    result.minute = field(UCAL_MINUTE);
    result.weekYear = field(UCAL_YEAR_WOY);
    result.week = field(UCAL_WEEK_OF_YEAR);
    return result;
}

} // namespace mivo
