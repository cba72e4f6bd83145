#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <optional>

namespace mivo {

/// The user's choice of theme, stored as its raw value under the user default "appTheme".
enum class AppTheme { System, Light, Dark };

/// Every theme, in the order the settings page lists them.
inline constexpr std::array<AppTheme, 3> allAppThemes{AppTheme::System, AppTheme::Light, AppTheme::Dark};

/// The user default that holds the chosen theme; absent means "system".
inline constexpr const char* appThemeSettingKey = "appTheme";

/// "system", "light" or "dark".
QString appThemeRawValue(AppTheme theme);

/// The theme of a raw value; any other text is no theme.
std::optional<AppTheme> appThemeFromRawValue(QStringView raw);

/// A stored theme read leniently: "light" and "dark" select those, anything else (absent,
/// "system" or any other text) follows the system.
AppTheme appThemeFromStoredValue(const std::optional<QString>& stored);

} // namespace mivo
