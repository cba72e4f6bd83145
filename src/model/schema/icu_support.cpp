#include "model/schema/icu_support.h"

#include <QLocale>
#include <QTimeZone>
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
    QString localeName;
    icu::Locale locale;
    std::map<int, std::unique_ptr<icu::NumberFormat>> numbers;
    std::map<std::pair<int, int>, std::unique_ptr<icu::DateFormat>> dates;
    // The zone the date formatters were given; they are given the new one when it changes.
    QByteArray zoneID;
};

Formatters& formattersForCurrentLocale() {
    thread_local Formatters formatters;
    const QString name = QLocale().name();
    if (name != formatters.localeName) {
        formatters.localeName = name;
        formatters.locale = icu::Locale(name.toUtf8().constData());
        formatters.numbers.clear();
        formatters.dates.clear();
    }
    return formatters;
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

const icu::DateFormat* dateTimeFormat(icu::DateFormat::EStyle dateStyle, icu::DateFormat::EStyle timeStyle) {
    Formatters& formatters = formattersForCurrentLocale();
    const QByteArray zoneID = QTimeZone::systemTimeZoneId();
    if (zoneID != formatters.zoneID) {
        formatters.zoneID = zoneID;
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

} // namespace mivo::detail
