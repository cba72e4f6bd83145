#pragma once

#include "widgets/theme/app_theme.h"

#include <QObject>
#include <QPointer>

namespace mivo {

class Appearance;
class NotificationHub;
class Settings;

/// Posted on the notification hub whenever the stored theme or the system appearance changed.
inline constexpr const char* appThemeDidChangeNotification = "appThemeDidChange";

/// Follows the desktop's light or dark appearance and the stored theme. The composition root
/// makes one and hands it to every window root; the first one made is also `shared()`, which
/// the default palette of an unconfigured view reads.
///
/// Main thread only. The services must outlive it.
class ThemeManager final : public QObject {
    Q_OBJECT
public:
    ThemeManager(Appearance& appearance, Settings& settings, NotificationHub& notifications,
                 QObject* parent = nullptr);
    ~ThemeManager() override;

    /// The first manager made and still alive, or null.
    static ThemeManager* shared();

    /// `Light` or `Dark` as the desktop shows it (`Light` when it says nothing).
    AppTheme currentSystemTheme() const { return m_currentSystemTheme; }
    void setCurrentSystemTheme(AppTheme theme);

    /// The stored "appTheme" read leniently (absent or unknown is `System`).
    AppTheme storedAppTheme() const;
    /// `Light` or `Dark`: the stored theme, or the system's when it follows the system. Kept
    /// current without reading the settings, as palettes are read while painting.
    AppTheme schemeInForce() const;

signals:
    void currentSystemThemeChanged(AppTheme theme);

private:
    void onAppearanceChanged(bool dark);
    void onSettingChanged(const QString& key);
    std::optional<QString> storedRawTheme() const;

    Settings& m_settings;
    NotificationHub& m_notifications;
    AppTheme m_currentSystemTheme = AppTheme::Light;
    std::optional<QString> m_lastStoredTheme;
};

} // namespace mivo
