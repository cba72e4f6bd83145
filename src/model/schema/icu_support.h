#pragma once

#include <QString>
#include <optional>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

// Bridges between Qt and ICU for the places where Qt has no equivalent (medium date style,
// numeric collation that also works under the C locale).

namespace mivo::detail {

/// The user's current locale (QLocale(), which follows QLocale::setDefault), read at each call.
icu::Locale currentIcuLocale();

/// A number formatter for the current locale with 0 to `maximumFractionDigits` fraction digits
/// and the locale's grouping; null without ICU data. Made once per thread, locale and digit
/// count, and reused: valid on this thread until the next call.
const icu::NumberFormat* decimalFormat(int maximumFractionDigits);

/// A date and time formatter for the current locale in the system's time zone (which follows
/// TZ, read at each call, and the zone the real clock follows: its id is read again after TZ
/// changes or the clock announces a new zone); null without ICU data. Made once per thread, locale and pair
/// of styles, and reused: valid on this thread until the next call.
const icu::DateFormat* dateTimeFormat(icu::DateFormat::EStyle dateStyle, icu::DateFormat::EStyle timeStyle);
/// An instant (milliseconds since the epoch) through that formatter; none without ICU data. The
/// last two texts of each pair of styles are kept on the thread while the locale and zone stay,
/// since views ask for the same instants again and again.
std::optional<QString> formattedInstant(icu::DateFormat::EStyle dateStyle, icu::DateFormat::EStyle timeStyle,
                                        qint64 milliseconds);

inline QString fromIcu(const icu::UnicodeString& text) {
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

inline icu::UnicodeString toIcu(const QString& text) {
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()),
                              static_cast<int32_t>(text.size()));
}

} // namespace mivo::detail
