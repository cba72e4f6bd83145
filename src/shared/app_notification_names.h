#pragma once

#include "shared/rule_shortcut_catalog_snapshot.h"
#include "shared/rule_system_permission_cache.h"

#include <QString>

namespace mivo {

/// The names of the notifications the application posts on its NotificationHub, with no
/// payload. "runtimePermissionStateDidChange" belongs to the store's runtime coordinator.
namespace AppNotificationNames {
/// The stored theme or the desktop's appearance changed.
inline const QString appThemeDidChange = QStringLiteral("appThemeDidChange");
/// LaunchAtLoginManager finished a change.
inline const QString launchAtLoginStatusDidChange = QStringLiteral("launchAtLoginStatusDidChange");
/// Something asks the main window to show the settings screen.
inline const QString openAppSettingsRequested = QStringLiteral("openAppSettingsRequested");
inline const QString& systemPermissionStatusDidChange = RuleSystemPermissionCache::kDidChangeNotification;
inline const QString& shortcutCatalogDidChange = RuleShortcutCatalog::kDidChangeNotification;
} // namespace AppNotificationNames

} // namespace mivo
