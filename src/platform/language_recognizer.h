#pragma once

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mivo {

/// Tells which language a text is written in.
///
/// Codes are BCP 47 language tags cut to what the callers need: the language alone ("en",
/// "pt", "pl"), with the script for Chinese ("zh-Hans", "zh-Hant"). Main thread; the work
/// itself runs off it.
class LanguageRecognizer {
public:
    virtual ~LanguageRecognizer() = default;

    /// The dominant language of `text`, or none when it cannot be told (too little text, or
    /// letters of no known language).
    virtual QCoro::Task<std::optional<QString>> dominantLanguage(QString text) = 0;
};

} // namespace mivo
