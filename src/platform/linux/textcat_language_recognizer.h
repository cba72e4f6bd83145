#pragma once

#include "platform/language_recognizer.h"

#include <QStringList>
#include <memory>

namespace mivo {

/// Recognises languages with libexttextcat's n-gram fingerprints (the data's "fpdb.conf"),
/// loaded on first use and shared by every query under one lock, on the thread pool.
///
/// The dominant language is the first candidate that is one of the languages text translation
/// knows, else the first candidate. Texts too short for the fingerprints (under 25 bytes) or
/// like none of them fall back to their letters' script, which tells languages that have one
/// of their own (Japanese, Korean, Chinese, Thai, Ukrainian and Russian), and nothing else.
class TextcatLanguageRecognizer final : public LanguageRecognizer {
public:
    /// `dataFolder`: the folder holding "fpdb.conf" and the fingerprints.
    explicit TextcatLanguageRecognizer(QString dataFolder = defaultDataFolder());
    ~TextcatLanguageRecognizer() override;

    QCoro::Task<std::optional<QString>> dominantLanguage(QString text) override;

    /// Where the system keeps libexttextcat's data.
    static QString defaultDataFolder();

    /// The language of textcat's candidate names ("zh-CN-utf8" gives "zh-Hans", "pt--utf8"
    /// gives "pt"), the first that is one of the fifteen translation languages, else the first.
    static std::optional<QString> languageOfCandidates(const QStringList& candidates);
    /// The language the letters' script tells, or none.
    static std::optional<QString> languageOfScript(const QString& text);

private:
    struct Classifier;
    std::shared_ptr<Classifier> m_classifier;
};

} // namespace mivo
