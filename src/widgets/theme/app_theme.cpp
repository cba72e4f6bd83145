#include "widgets/theme/app_theme.h"

namespace mivo {

QString appThemeRawValue(AppTheme theme) {
    switch (theme) {
    case AppTheme::Light:
        return QStringLiteral("light");
    case AppTheme::Dark:
        return QStringLiteral("dark");
    case AppTheme::System:
        break;
    }
    return QStringLiteral("system");
}

std::optional<AppTheme> appThemeFromRawValue(QStringView raw) {
    for (AppTheme theme : allAppThemes) {
        if (raw == appThemeRawValue(theme)) {
            return theme;
        }
    }
    return std::nullopt;
}

AppTheme appThemeFromStoredValue(const std::optional<QString>& stored) {
    if (!stored) {
        return AppTheme::System;
    }
    return appThemeFromRawValue(*stored).value_or(AppTheme::System);
}

} // namespace mivo
