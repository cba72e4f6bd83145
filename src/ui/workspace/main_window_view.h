#pragma once

#include <QString>
#include <QWidget>

namespace mivo {

class AppLanguageManager;
class AppThemeRoot;
class NotificationHub;
class Settings;
class ThemeManager;
class WorkspaceView;

/// The root of the main window's content: resolves the stored "appTheme" (light, dark, else
/// the system's) into the palette every view below draws with and the window's Qt palette,
/// redraws the texts when the language changes, and announces theme changes with
/// "appThemeDidChange": when the stored theme changes, and when the system's changes while the
/// stored one follows it. Nothing is announced when it first shows.
///
/// Main thread. The services must outlive it; `themeManager` and `language` may be null.
class MainWindowView final : public QWidget {
    Q_OBJECT
public:
    MainWindowView(Settings& settings, ThemeManager* themeManager, AppLanguageManager* language,
                   NotificationHub& hub, QWidget* parent = nullptr);

    /// Puts the workspace in; the view owns it from then on.
    void setWorkspace(WorkspaceView* workspace);
    WorkspaceView* workspace() const { return m_workspace; }
    const AppThemeRoot& themeRoot() const { return *m_themeRoot; }

private:
    std::optional<QString> storedTheme() const;

    Settings& m_settings;
    NotificationHub& m_hub;
    AppThemeRoot* m_themeRoot;
    WorkspaceView* m_workspace = nullptr;
    std::optional<QString> m_lastStoredTheme;
};

} // namespace mivo
