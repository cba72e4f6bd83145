#pragma once

#include "shared/localization.h"

#include <QObject>

namespace mivo {

class Settings;

/// The interface language the windows and panels draw in, watched so that they redraw when it
/// changes. Starts from the user default "appLanguage" ("zh-Hans" is Simplified Chinese,
/// anything else English); writing it changes only this value (the settings screen writes the
/// default too). Main thread.
class AppLanguageManager final : public QObject {
    Q_OBJECT
public:
    explicit AppLanguageManager(const Settings& settings, QObject* parent = nullptr);

    /// "en" and "zh-Hans"; none for any other text.
    static std::optional<AppLanguage> languageFromRawValue(const QString& rawValue);

    AppLanguage currentLanguage() const { return m_currentLanguage; }
    void setCurrentLanguage(AppLanguage language);

signals:
    void currentLanguageChanged(AppLanguage language);

private:
    AppLanguage m_currentLanguage;
};

} // namespace mivo
