#pragma once

#include "shared/app_permission_state.h"
#include "shared/rule_system_permission_requirement.h"
#include "storage/rule_backup_calendar.h"
#include "ui/app_state/main_content_mode.h"
#include "ui/component_views/app_links.h"
#include "ui/settings/settings_analytics.h"

#include <QIcon>
#include <QPointer>
#include <QWidget>
#include <functional>

class QScrollArea;

namespace mivo {

class AboutSettingsPage;
class BrowserBridge;
class Clock;
class ExecutionLogWindowCoordinator;
class GeneralApplicationSettingsSection;
class LaunchAtLoginManager;
class NotificationHub;
class PermissionsSettingsPage;
class RuleBackupSettingsSection;
class RuleBackupSettingsSource;
class RuleSystemPermissionCache;
class Settings;
class SettingsPageFooter;
class SettingsPageFrame;
class Updater;

/// What the settings pages work with, given once by the workspace.
struct SettingsScreenServices {
    Settings& settings;
    LaunchAtLoginManager& launchAtLogin;
    /// Where the user approves login items (no such place on Linux).
    std::function<void()> openLoginItems;
    RuleBackupSettingsSource& backups;
    Clock& clock;
    ExecutionLogWindowCoordinator& logWindow;
    QString backupsFolder;
    std::function<void(const QString&)> openFolder;
    RuleBackupCalendar calendar;
    RuleSystemPermissionCache& permissionCache;
    NotificationHub& hub;
    /// The one step that lets the user grant a permission (`SystemPermissions::performResolution`).
    std::function<void(RuleSystemPermissionRequirement)> resolvePermission;
    Updater& updater;
    QIcon applicationIcon;
    AppLinks links;
    SettingsAnalytics analytics;
    /// How the browsers are connected, for the Permissions page's Google Chrome card; none
    /// shows the card from the permission cache alone.
    BrowserBridge* browsers = nullptr;
};

/// The settings screen in the main window's detail column: the selected page in a scroll view
/// on `settingsBackground`, then at least 22 points, then the page's footer, which sits at the
/// bottom of the view when the page is shorter. A page change builds the new page afresh, from
/// the top, cross-fading from the old one. A hairline runs along the top edge.
class SettingsScreenView final : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPageTransitionDuration{180};

    SettingsScreenView(SettingsScreenServices services, SettingsPage page, bool isActive,
                       QWidget* parent = nullptr);
    ~SettingsScreenView() override;

    /// A quarter of the margin a 560-point column leaves on either side, never under 8.
    static qreal pageTopPadding(qreal width);

    SettingsPage page() const { return m_page; }
    void setPage(SettingsPage page);
    bool isActive() const { return m_isActive; }
    /// Whether the workspace shows the settings; the backup section loads only while it does.
    void setActive(bool isActive);

    QScrollArea* scrollArea() const { return m_scroll; }
    /// The page's own view (in its frame), and the footer below it.
    QWidget* pageView() const { return m_pageView; }
    SettingsPageFooter* footer() const { return m_footer; }
    /// The General page's title and sections; null on other pages.
    QWidget* generalTitle() const { return m_generalTitle; }
    GeneralApplicationSettingsSection* generalSection() const { return m_general; }
    RuleBackupSettingsSection* backupSection() const { return m_backup; }
    PermissionsSettingsPage* permissionsPage() const { return m_permissions; }
    AboutSettingsPage* aboutPage() const { return m_about; }

    /// Whether the old page is still fading out.
    bool isTransitioning() const { return !m_fade.isNull(); }
    /// Ends a running cross-fade at once.
    void finishPageTransition();

    /// The Permissions page's button: tracks the click, then asks for the permission.
    void openPermissionSettings(AppPermissionState::Kind kind);
    /// The Google Chrome card's button: tracks the click, then takes the step that adds the
    /// extension.
    void addBrowserExtension();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildPage(bool animated);
    QWidget* makeGeneralPage();
    void applyTopPadding();

    SettingsScreenServices m_services;
    SettingsPage m_page;
    bool m_isActive;
    QScrollArea* m_scroll;
    QWidget* m_hairline;
    QPointer<QWidget> m_fade;
    QWidget* m_pageView = nullptr;
    SettingsPageFooter* m_footer = nullptr;
    SettingsPageFrame* m_frame = nullptr;
    QWidget* m_generalTitle = nullptr;
    GeneralApplicationSettingsSection* m_general = nullptr;
    RuleBackupSettingsSection* m_backup = nullptr;
    PermissionsSettingsPage* m_permissions = nullptr;
    AboutSettingsPage* m_about = nullptr;
};

} // namespace mivo
