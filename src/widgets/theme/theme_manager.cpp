#include "widgets/theme/theme_manager.h"

#include "platform/appearance.h"
#include "platform/notification_hub.h"
#include "platform/settings.h"

namespace mivo {

namespace {

ThemeManager* sharedManager = nullptr;

AppTheme systemThemeOf(bool dark) { return dark ? AppTheme::Dark : AppTheme::Light; }

} // namespace

ThemeManager::ThemeManager(Appearance& appearance, Settings& settings, NotificationHub& notifications,
                           QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_notifications(notifications)
    , m_currentSystemTheme(systemThemeOf(appearance.usesDarkAppearance()))
    , m_lastStoredTheme(storedRawTheme()) {
    if (!sharedManager) {
        sharedManager = this;
    }
    connect(&appearance, &Appearance::darkAppearanceChanged, this, &ThemeManager::onAppearanceChanged);
    connect(&settings, &Settings::changed, this, &ThemeManager::onSettingChanged);
}

ThemeManager::~ThemeManager() {
    if (sharedManager == this) {
        sharedManager = nullptr;
    }
}

ThemeManager* ThemeManager::shared() { return sharedManager; }

void ThemeManager::setCurrentSystemTheme(AppTheme theme) {
    if (theme == m_currentSystemTheme) {
        return;
    }
    m_currentSystemTheme = theme;
    emit currentSystemThemeChanged(theme);
}

AppTheme ThemeManager::storedAppTheme() const { return appThemeFromStoredValue(storedRawTheme()); }

AppTheme ThemeManager::schemeInForce() const {
    const AppTheme stored = appThemeFromStoredValue(m_lastStoredTheme);
    return stored == AppTheme::System ? m_currentSystemTheme : stored;
}

std::optional<QString> ThemeManager::storedRawTheme() const {
    std::optional<QVariant> value = m_settings.value(QString::fromLatin1(appThemeSettingKey));
    if (!value) {
        return std::nullopt;
    }
    return value->toString();
}

void ThemeManager::onAppearanceChanged(bool dark) {
    setCurrentSystemTheme(systemThemeOf(dark));
    m_notifications.post(QString::fromLatin1(appThemeDidChangeNotification));
}

void ThemeManager::onSettingChanged(const QString& key) {
    if (key != QLatin1String(appThemeSettingKey)) {
        return;
    }
    std::optional<QString> stored = storedRawTheme();
    if (stored == m_lastStoredTheme) {
        return;
    }
    m_lastStoredTheme = stored;
    m_notifications.post(QString::fromLatin1(appThemeDidChangeNotification));
}

} // namespace mivo
