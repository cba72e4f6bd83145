#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace mivo {

/// What the main window shows beside its sidebar: the rules (editor or empty state) or the
/// settings screen. Owned by the workspace.
enum class MainContentMode { rules, settings };

/// The page of the settings screen; stored by its raw value ("general", "permissions", "about").
enum class SettingsPage { general, permissions, about };

QString settingsPageRawValue(SettingsPage page);
/// The page a stored word names, none for any other text.
std::optional<SettingsPage> settingsPageFromRawValue(QStringView raw);

} // namespace mivo
