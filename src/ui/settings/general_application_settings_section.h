#pragma once

#include "ui/settings/settings_analytics.h"

#include <QWidget>
#include <functional>

namespace mivo {

class AutomationLinkButton;
class LaunchAtLoginManager;
class Settings;
class SettingsText;
class ToggleSwitch;

/// The "Application" section of the General page: whether the tray icon shows (the stored
/// "showsMenuBarIcon", default on) and whether Mivo starts with the session (the shared
/// LaunchAtLoginManager, whose message shows under the card). The launch switch shows what the
/// manager publishes, never the value asked for, and is disabled while a change runs.
class GeneralApplicationSettingsSection final : public QWidget {
    Q_OBJECT
public:
    static inline const QString kShowsMenuBarIconKey = QStringLiteral("showsMenuBarIcon");

    struct Services {
        Settings& settings;
        LaunchAtLoginManager& launchAtLogin;
        SettingsAnalytics analytics;
        /// Shows where the user approves login items; the desktop has no such place on Linux.
        std::function<void()> openLoginItems;
    };

    explicit GeneralApplicationSettingsSection(Services services, QWidget* parent = nullptr);

    ToggleSwitch* menuBarSwitch() const { return m_menuBar; }
    ToggleSwitch* launchAtLoginSwitch() const { return m_launchAtLogin; }
    /// The message line under the card, hidden while the manager has no message.
    QWidget* statusLine() const { return m_statusLine; }
    SettingsText* statusMessage() const { return m_message; }
    AutomationLinkButton* openLoginItemsLink() const { return m_openLoginItems; }

    void setShowsMenuBarIcon(bool shows);
    void setLaunchAtLogin(bool enabled);
    void openLoginItems();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showStoredValue();
    void showManagerState();

    Services m_services;
    ToggleSwitch* m_menuBar;
    ToggleSwitch* m_launchAtLogin;
    QWidget* m_statusLine;
    SettingsText* m_message;
    AutomationLinkButton* m_openLoginItems;
};

} // namespace mivo
