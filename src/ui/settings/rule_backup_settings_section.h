#pragma once

#include "platform/cancellation_token.h"
#include "storage/rule_backup_calendar.h"
#include "storage/rule_backup_snapshot.h"
#include "ui/settings/settings_analytics.h"

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace mivo {

class Clock;
class ExecutionLogWindowCoordinator;
class RuleBackupPopUpButton;
class RuleStore;
class SettingsText;

/// Lists and restores the restore points; the rule store in the app. Not "RuleBackupSource":
/// storage has a type of that name, and two classes of one name in one program share their
/// inline destructor, of which the linker keeps one (storage's backup paths were never freed).
class RuleBackupSettingsSource {
public:
    virtual ~RuleBackupSettingsSource() = default;
    virtual QCoro::Task<std::vector<RuleBackupSnapshot>> listBackups() = 0;
    virtual QCoro::Task<void> restoreBackup(RuleBackupSnapshot snapshot) = 0;
};

/// The rule store as the backup source.
class RuleStoreBackupSource final : public RuleBackupSettingsSource {
public:
    explicit RuleStoreBackupSource(RuleStore& store)
        : m_store(store) {}
    QCoro::Task<std::vector<RuleBackupSnapshot>> listBackups() override;
    QCoro::Task<void> restoreBackup(RuleBackupSnapshot snapshot) override;

private:
    RuleStore& m_store;
};

/// The "Data" section of the General page: the restore points in a pop-up, the restore after a
/// confirmation with its result in an alert, "Show Log" and "Open Backup Folder".
///
/// The list loads 0.5 s after the screen becomes active (and again each time it does), and
/// again after a successful restore; nothing else refreshes it. Until the first list arrived
/// the spinner shows at once; later a reload or a restore shows it only after 0.35 s busy,
/// while the pop-up stays blocked for the whole busy time. A restore runs to its end even when
/// the section goes away.
class RuleBackupSettingsSection final : public QWidget {
    Q_OBJECT
public:
    struct Services {
        RuleBackupSettingsSource& source;
        Clock& clock;
        ExecutionLogWindowCoordinator& logWindow;
        /// The folder the backup tiers live in, and what opens a folder (the file manager).
        QString backupsFolder;
        std::function<void(const QString&)> openFolder;
        SettingsAnalytics analytics;
        RuleBackupCalendar calendar = RuleBackupCalendar::system();
    };

    static constexpr std::chrono::milliseconds kLoadDelay{500};
    static constexpr std::chrono::milliseconds kLoadingIndicatorDelay{350};

    RuleBackupSettingsSection(Services services, bool isActive, QWidget* parent = nullptr);
    ~RuleBackupSettingsSection() override;

    void setActive(bool isActive);

    // State, as shown.
    const std::vector<RuleBackupSnapshot>& snapshots() const { return m_snapshots; }
    bool isLoading() const { return m_isLoading; }
    bool isRestoring() const { return m_isRestoring; }
    bool isBusy() const { return m_isLoading || m_isRestoring; }
    bool showsLoadingIndicator() const;
    const std::optional<RuleBackupSnapshot>& pendingRestoreSnapshot() const { return m_pending; }
    const std::optional<QString>& resultMessage() const { return m_resultMessage; }

    RuleBackupPopUpButton* popUpButton() const { return m_popUp; }
    /// "No Rule backups", shown in place of the pop-up.
    SettingsText* emptyText() const { return m_empty; }
    QMessageBox* confirmationAlert() const { return m_confirmation; }
    QMessageBox* resultAlert() const { return m_result; }

    /// The restore confirmation's text.
    static QString restoreConfirmationMessage(const RuleBackupSnapshot& snapshot,
                                              const RuleBackupCalendar& calendar);
    /// backup_tier, is_restorable, rule_count, group_count.
    static TelemetryProperties backupAnalyticsProperties(const RuleBackupSnapshot& snapshot);

    void handleSnapshotSelection(const RuleBackupSnapshot& snapshot);
    void cancelRestore();
    void confirmRestore();
    void dismissResult();
    void openExecutionLogs();
    void openBackupFolder();

private:
    // The tasks hold the section weakly: it may go while they wait.
    static QCoro::Task<void> loadBackups(QPointer<RuleBackupSettingsSection> self);
    static QCoro::Task<void> runInitialLoad(QPointer<RuleBackupSettingsSection> self, Clock& clock,
                                            CancellationToken token);
    static QCoro::Task<void> runLoadingIndicator(QPointer<RuleBackupSettingsSection> self, Clock& clock,
                                                 CancellationToken token);
    static QCoro::Task<void> runRestore(QPointer<RuleBackupSettingsSection> self,
                                        RuleBackupSettingsSource& source, RuleBackupSnapshot snapshot);
    void restartInitialLoad();
    /// Brings the shown control, the alerts and the indicator task in line with the state.
    void render();
    void showConfirmation();
    void showResult();

    Services m_services;
    bool m_isActive;
    std::vector<RuleBackupSnapshot> m_snapshots;
    std::optional<RuleBackupSnapshot> m_pending;
    std::optional<QString> m_resultMessage;
    bool m_isLoading = true;
    bool m_isRestoring = false;
    bool m_hasCompletedInitialLoad = false;
    bool m_showsDeferredLoadingIndicator = false;
    std::optional<std::pair<bool, bool>> m_indicatorRequest;

    CancellationSource m_loadTask;
    CancellationSource m_indicatorTask;

    RuleBackupPopUpButton* m_popUp;
    SettingsText* m_empty;
    QPointer<QMessageBox> m_confirmation;
    QPointer<QMessageBox> m_result;
};

} // namespace mivo
