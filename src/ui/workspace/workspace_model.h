#pragma once

#include "shared/analytics_event.h"
#include "shared/telemetry_value.h"
#include "ui/app_state/main_content_mode.h"
#include "ui/sidebar/automations_sidebar_model.h"
#include "ui/sidebar/sidebar_header_footer.h"
#include "widgets/controls/app_toast_view.h"

#include <QObject>
#include <QSet>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mivo {

class AnalyticsTracker;
class Clock;
class NotificationHub;
class RuleExecutionStatusStore;
class RuleNavigationCoordinator;
class RuleStore;
class Settings;

/// Where the workspace's usage events go: the app's `AnalyticsTracker`, without delay.
struct WorkspaceAnalytics {
    std::function<void(AnalyticsEvent, std::optional<TelemetryProperties>)> track;
    /// One event per property map, in one call; an empty list sends nothing.
    std::function<void(AnalyticsEvent, QList<TelemetryProperties>)> trackEach;
    /// With a delay in seconds (the column visibility events).
    std::function<void(AnalyticsEvent, double delaySeconds)> trackLater;

    static WorkspaceAnalytics to(AnalyticsTracker& tracker);
};

/// What the main window's workspace works with; given once by the composition root.
struct WorkspaceServices {
    RuleStore& store;
    RuleExecutionStatusStore& statusStore;
    RuleNavigationCoordinator& navigation;
    NotificationHub& hub;
    Clock& clock;
    Settings& settings;
    WorkspaceAnalytics analytics;
    /// Starts the permission states' first refresh; runs at most once per process.
    std::function<void()> startInitialPermissionStatusRefresh;
    /// Refreshes whether the translation Shortcut is installed (throttled by its check).
    std::function<QCoro::Task<void>()> refreshTranslationShortcutStatus;
    /// Loads the user's Shortcuts list.
    std::function<QCoro::Task<void>()> loadShortcutCatalog;
    /// Stops one run of a rule as a stop by the user.
    std::function<void(const QUuid& ruleID, const QUuid& executionID)> stopExecution;
    /// The rule gallery and feedback addresses, and what opens them.
    SidebarLinks links;
};

/// The main window's navigation apart from any widget: which content shows, the settings page,
/// the expanded groups, whether the settings screen has been built, and the deletion toast. It
/// owns the sidebar's model and turns each of the sidebar's callbacks into rule-store calls
/// and usage events; it follows the store's selection (inspection) and pending deletions
/// (toasts), navigation requests and the application's notifications.
///
/// Main thread. The services must outlive it.
class WorkspaceModel final : public QObject {
    Q_OBJECT
public:
    /// How long a settings screen waits after the window came on screen before it is built.
    static constexpr std::chrono::milliseconds kSettingsPreparationDelay{300};
    static constexpr double kDeletionToastDuration = 3.5;

    explicit WorkspaceModel(WorkspaceServices services, QObject* parent = nullptr);
    ~WorkspaceModel() override;

    const WorkspaceServices& services() const { return m_services; }
    RuleStore& store() const { return m_services.store; }
    AutomationsSidebarModel& sidebar() const { return *m_sidebar; }

    MainContentMode contentMode() const { return m_contentMode; }
    void setContentMode(MainContentMode mode);
    SettingsPage selectedSettingsPage() const { return m_selectedSettingsPage; }
    void setSelectedSettingsPage(SettingsPage page);
    /// Whether the settings screen is built (it stays built once it was).
    bool hasPreparedSettings() const { return m_hasPreparedSettings; }
    /// The toast on screen, if any.
    const std::optional<AppToastConfiguration>& toastConfiguration() const { return m_toast; }
    /// The selected rule when the store still holds it.
    std::optional<QUuid> shownRuleID() const;

    /// The sidebar's fifteen callbacks, bound to this workspace.
    AutomationsSidebarCallbacks sidebarCallbacks();
    /// Selects the rule, persists the selection and shows the rules.
    void selectRule(const QUuid& ruleID);

    // The empty state's buttons.
    void addRuleFromEmptyState();
    /// False once the rules file could not be read: every save is refused then, so a rule or
    /// group added would never be kept, and none is added.
    bool canAddRules() const;
    void openRuleGallery();

    /// The window came on screen: handles a waiting navigation request, starts the permission
    /// refresh and the Shortcut checks, then re-validates, and builds the settings screen 0.3 s
    /// later. Only the first call does anything.
    void appear();
    /// The application became active.
    void applicationBecameActive();

    /// The toast's buttons (also reached through the toast's callbacks).
    void undoRuleDeletion();
    void undoGroupDeletion();
    void closeRuleDeletionToast();
    void closeGroupDeletionToast();

signals:
    void contentModeChanged(MainContentMode mode);
    void selectedSettingsPageChanged(SettingsPage page);
    void settingsPrepared();
    void toastChanged();
    /// The store's selected rule, or whether it resolves, changed.
    void shownRuleChanged();

private:
    void syncFromStore();
    /// One rule changed alone: its sidebar row follows it; false when the sidebar cannot tell.
    bool syncRuleFromStore(const QUuid& ruleID);
    /// The rules whose trigger could not be armed, from the status store to the sidebar.
    void syncTriggerFailures();
    void followSelection();
    void followPendingDeletions();
    void handleNavigationRequest();
    void onNotification(const QString& name);
    void revalidate();
    void prepareSettings();
    QCoro::Task<void> runAppearance();
    QCoro::Task<void> refreshShortcuts();
    void track(AnalyticsEvent event, std::optional<TelemetryProperties> properties = std::nullopt) const;
    AppToastConfiguration deletionToast(const QUuid& id, const QString& title, const QString& fallback,
                                        bool ofGroup);

    WorkspaceServices m_services;
    std::unique_ptr<AutomationsSidebarModel> m_sidebar;
    MainContentMode m_contentMode = MainContentMode::rules;
    SettingsPage m_selectedSettingsPage = SettingsPage::general;
    bool m_hasPreparedSettings = false;
    bool m_appeared = false;
    std::optional<AppToastConfiguration> m_toast;
    ClockTimer m_settingsPreparation;

    // What the store showed last, to tell changes apart.
    std::optional<QUuid> m_seenSelection;
    std::optional<QUuid> m_seenShownRule;
    std::optional<QUuid> m_seenRuleDeletion;
    std::optional<QUuid> m_seenGroupDeletion;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace mivo
