#pragma once

#include <QString>
#include <unicode/locid.h>
#include <unicode/unistr.h>

// Bridges between Qt and ICU for the places where Qt has no equivalent (medium date style,
// numeric collation that also works under the C locale).

namespace mivo::detail {

/// The user's current locale (QLocale(), which follows QLocale::setDefault), read at each call.
icu::Locale currentIcuLocale();

inline QString fromIcu(const icu::UnicodeString& text) {
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

inline icu::UnicodeString toIcu(const QString& text) {
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()),
                              static_cast<int32_t>(text.size()));
}

} // namespace mivo::detail
