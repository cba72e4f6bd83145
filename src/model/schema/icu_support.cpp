#include "model/schema/icu_support.h"

#include "platform/local_time_zone.h"
#include "shared/stamped_cache.h"

#include <QLocale>
#include <QTimeZone>
#include <array>
#include <map>
#include <memory>
#include <unicode/timezone.h>
#include <utility>

namespace mivo::detail {

icu::Locale currentIcuLocale() { return icu::Locale(QLocale().name().toUtf8().constData()); }

namespace {

// ICU's formatters cost far more to make than to use, and one may not be used by two threads at
// once: each thread keeps its own, for the locale they were made for.
struct Formatters {
    icu::Locale locale;
    std::map<int, std::unique_ptr<icu::NumberFormat>> numbers;
    std::map<std::pair<int, int>, std::unique_ptr<icu::DateFormat>> dates;
    // The zone the date formatters were given; they are given the new one when it changes.
    QByteArray zoneID;
    // The last two instants each date formatter wrote, with their texts, the latest first; gone
    // with a new zone or locale. Two, since a run's status writes its end, its start and its end
    // again.
    std::map<std::pair<int, int>, std::array<std::pair<qint64, QString>, 2>> lastFormatted;
};

Formatters& formattersForCurrentLocale() {
    thread_local StampedCache<QString, Formatters> formatters;
    const QString name = QLocale().name();
    return formatters.under(name, [&name] {
        Formatters made;
        made.locale = icu::Locale(name.toUtf8().constData());
        return made;
    });
}

} // namespace

const icu::NumberFormat* decimalFormat(int maximumFractionDigits) {
    Formatters& formatters = formattersForCurrentLocale();
    auto found = formatters.numbers.find(maximumFractionDigits);
    if (found == formatters.numbers.end()) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::NumberFormat> made(icu::NumberFormat::createInstance(formatters.locale, status));
        if (U_FAILURE(status)) {
            made.reset();
        }
        if (made) {
            made->setMinimumFractionDigits(0);
            made->setMaximumFractionDigits(maximumFractionDigits);
        }
        found = formatters.numbers.emplace(maximumFractionDigits, std::move(made)).first;
    }
    return found->second.get();
}

namespace {

/// The system's zone id, read again only when TZ or the zone the real clock follows changed
/// since this thread last read it: reading it costs a look at the zone files each time.
const QByteArray& systemZoneID() {
    thread_local StampedCache<std::pair<QByteArray, quint64>, QByteArray> id;
    return id.under({qgetenv("TZ"), localTimeZoneGeneration()}, [] { return QTimeZone::systemTimeZoneId(); });
}

/// The date formatter of `formatters` for the pair of styles, given the system's zone of now.
const icu::DateFormat* dateTimeFormatIn(Formatters& formatters, icu::DateFormat::EStyle dateStyle,
                                        icu::DateFormat::EStyle timeStyle) {
    const QByteArray& zoneID = systemZoneID();
    if (zoneID != formatters.zoneID) {
        formatters.zoneID = zoneID;
        formatters.lastFormatted.clear();
        for (auto& [styles, format] : formatters.dates) {
            if (format) {
                format->adoptTimeZone(
                    icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneID.constData())));
            }
        }
    }
    const std::pair<int, int> styles(dateStyle, timeStyle);
    auto found = formatters.dates.find(styles);
    if (found == formatters.dates.end()) {
        std::unique_ptr<icu::DateFormat> made(
            icu::DateFormat::createDateTimeInstance(dateStyle, timeStyle, formatters.locale));
        if (made) {
            made->adoptTimeZone(
                icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneID.constData())));
        }
        found = formatters.dates.emplace(styles, std::move(made)).first;
    }
    return found->second.get();
}

} // namespace

const icu::DateFormat* dateTimeFormat(icu::DateFormat::EStyle dateStyle, icu::DateFormat::EStyle timeStyle) {
    return dateTimeFormatIn(formattersForCurrentLocale(), dateStyle, timeStyle);
}

std::optional<QString> formattedInstant(icu::DateFormat::EStyle dateStyle, icu::DateFormat::EStyle timeStyle,
                                        qint64 milliseconds) {
    Formatters& formatters = formattersForCurrentLocale();
    const icu::DateFormat* format = dateTimeFormatIn(formatters, dateStyle, timeStyle);
    if (!format) {
        return std::nullopt;
    }
    // Read after the formatter is found, which drops the texts of another zone or locale.
    std::array<std::pair<qint64, QString>, 2>& last = formatters.lastFormatted[{dateStyle, timeStyle}];
    const auto matches = [milliseconds](const std::pair<qint64, QString>& kept) {
        return kept.first == milliseconds && !kept.second.isNull();
    };
    if (!matches(last[0])) {
        std::swap(last[0], last[1]);
        if (!matches(last[0])) {
            icu::UnicodeString text;
            format->format(static_cast<UDate>(milliseconds), text);
            last[0] = {milliseconds, fromIcu(text)};
        }
    }
    return last[0].second;
}

} // namespace mivo::detail
