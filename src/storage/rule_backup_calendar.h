#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace mivo {

/// The user's calendar for the stamps in backup file names: the Gregorian calendar in the
/// user's time zone with the week rules of the user's locale (the first day of the week and
/// how many days the first week of a year needs), which decide the weekly file names. ICU
/// supplies the week rules: Qt only knows ISO week numbers.
///
/// Gregorian whatever calendar the locale prefers: the stamps must grow with time and keep
/// their width, or the name order that pruning relies on breaks at an era change.
class RuleBackupCalendar final {
public:
    /// A time zone id ("Europe/Berlin") and a locale name ("de_DE", "en_US").
    RuleBackupCalendar(QByteArray timeZoneID, QString localeName);
    /// The system time zone and the locale of LC_ALL, LC_TIME or LANG (the first one set).
    static RuleBackupCalendar system();

    struct Components {
        int year = 0;
        int month = 0;
        int day = 0;
        int hour = 0;
        int minute = 0;
        /// The year the week belongs to, which differs from `year` around New Year.
        int weekYear = 0;
        int week = 0;
    };

    /// The calendar fields of a moment. Thread-safe.
    Components components(const QDateTime& moment) const;

    const QByteArray& timeZoneID() const { return m_timeZoneID; }
    const QString& localeName() const { return m_localeName; }

private:
    QByteArray m_timeZoneID;
    QString m_localeName;
};

} // namespace mivo
