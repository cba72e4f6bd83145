#pragma once

#include "platform/language_recognizer.h"

#include <QHash>
#include <QStringList>

namespace mivo {

/// A recogniser whose answers a test sets, text by text; any other text has no language.
/// Every text asked about is recorded.
class SimulatedLanguageRecognizer final : public LanguageRecognizer {
public:
    QCoro::Task<std::optional<QString>> dominantLanguage(QString text) override {
        m_asked.append(text);
        const auto found = m_languages.constFind(text);
        co_return found == m_languages.constEnd() ? std::nullopt : std::optional<QString>(*found);
    }

    void setLanguage(const QString& text, const QString& code) { m_languages.insert(text, code); }
    const QStringList& asked() const { return m_asked; }

private:
    QHash<QString, QString> m_languages;
    QStringList m_asked;
};

} // namespace mivo
