#include "ui/app_state/app_language_manager.h"

namespace mivo {

AppLanguageManager::AppLanguageManager(const Settings& settings, QObject* parent)
    : QObject(parent)
    , m_currentLanguage(appLanguageIn(settings)) {}

std::optional<AppLanguage> AppLanguageManager::languageFromRawValue(const QString& rawValue) {
    for (const AppLanguage language : {AppLanguage::English, AppLanguage::SimplifiedChinese}) {
        if (appLanguageRawValue(language) == rawValue) {
            return language;
        }
    }
    return std::nullopt;
}

void AppLanguageManager::setCurrentLanguage(AppLanguage language) {
    if (m_currentLanguage != language) {
        m_currentLanguage = language;
        emit currentLanguageChanged(language);
    }
}

} // namespace mivo
