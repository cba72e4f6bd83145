#include "ui/app_state/main_content_mode.h"

namespace mivo {

QString settingsPageRawValue(SettingsPage page) {
    switch (page) {
    case SettingsPage::general:
        return QStringLiteral("general");
    case SettingsPage::permissions:
        return QStringLiteral("permissions");
    case SettingsPage::about:
        return QStringLiteral("about");
    }
    return QStringLiteral("general");
}

std::optional<SettingsPage> settingsPageFromRawValue(QStringView raw) {
    for (SettingsPage page : {SettingsPage::general, SettingsPage::permissions, SettingsPage::about}) {
        if (raw == settingsPageRawValue(page)) {
            return page;
        }
    }
    return std::nullopt;
}

} // namespace mivo
