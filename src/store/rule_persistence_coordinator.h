#pragma once

#include "platform/cancellation_token.h"
#include "platform/clock.h"
#include "platform/error_description.h"
#include "platform/rule_coded_error.h"
#include "storage/rule_repository.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace mivo {

/// Why the persistence coordinator refused a save or a restore.
class RulePersistenceCoordinatorError final : public RuleCodedError {
public:
    enum class Kind { initialLoadNotCompleted, restoreInProgress };

    /// Code "initial_load_not_completed".
    static RulePersistenceCoordinatorError initialLoadNotCompleted();
    /// Code "restore_in_progress".
    static RulePersistenceCoordinatorError restoreInProgress();

    Kind kind() const noexcept { return m_kind; }

private:
    RulePersistenceCoordinatorError(Kind kind, QString code, QString message);
    Kind m_kind;
};

/// Stands between the rule store and the repository: loads the rules once, saves after a
/// debounce or at once, lists and restores backups, and keeps the save status the editor shows.
/// Until the first load has succeeded it refuses every save and restore, so a rules file that
/// failed to load is never overwritten; while a restore runs it refuses saves.
///
/// Main thread. `statusChanged` follows every change of `status` or `lastErrorMessage`. The
/// repository and the clock must outlive the coordinator; its pending tasks end with it.
class RulePersistenceCoordinator final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDebounceInterval{400};
    static constexpr std::chrono::milliseconds kSavedDisplayDuration{1500};

    struct Status {
        enum class Kind {
            idle,   ///< Nothing pending, or a save scheduled without progress display.
            saving, ///< A save with progress display is waiting or running; a restore runs.
            saved,  ///< The last shown save or restore succeeded; lasts the display time.
            failed, ///< The last load, save or restore failed; `message` says why.
        };
        Kind kind = Kind::idle;
        QString message;

        static Status idle() { return {}; }
        static Status saving() { return {Kind::saving, {}}; }
        static Status saved() { return {Kind::saved, {}}; }
        static Status failed(QString message) { return {Kind::failed, std::move(message)}; }
        friend bool operator==(const Status&, const Status&) = default;
    };

    RulePersistenceCoordinator(RuleRepository& repository, Clock& clock,
                               Clock::Duration debounceInterval = kDebounceInterval,
                               Clock::Duration savedDisplayDuration = kSavedDisplayDuration,
                               QObject* parent = nullptr);
    ~RulePersistenceCoordinator() override;

    /// Loads the stored rules; from a success on saves are accepted. A failure is shown and
    /// rethrown.
    QCoro::Task<RuleLoadResult> loadRules();
    /// Writes `file` once no newer request came for the debounce interval. Dropped silently
    /// before a successful load and during a restore. With `showsProgress` the status shows
    /// `saving`, then `saved`; without, it returns to `idle`. Never fails: a failed write shows
    /// in the status.
    void scheduleSave(RuleFile file, bool showsProgress);
    /// The document of a save, made when the debounce has passed: only the write of a burst
    /// pays for the copy. It may reflect changes made after the request, which a later request
    /// would write anyway.
    using DocumentSource = std::function<RuleFile()>;
    /// As above, with the document taken from `document` when it is written.
    void scheduleSave(DocumentSource document, bool showsProgress);
    /// Writes `file` now. Throws RulePersistenceCoordinatorError when refused, else what the
    /// write threw.
    QCoro::Task<void> saveNow(RuleFile file);
    /// Puts the restore point `backupID` in place of the rules file, keeping `current` as a
    /// before-restore copy; returns the restored document.
    QCoro::Task<RuleFile> restore(QString backupID, RuleFile current);
    QCoro::Task<std::vector<RuleBackupSnapshot>> listBackups();

    const Status& status() const { return m_status; }
    const std::optional<QString>& lastErrorMessage() const { return m_lastErrorMessage; }
    bool hasLoadedRulesSuccessfully() const { return m_hasLoadedRulesSuccessfully; }
    bool isRestoringRules() const { return m_isRestoringRules; }

signals:
    void statusChanged();

private:
    QCoro::Task<void> runDebouncedSave(DocumentSource document, bool showsProgress, CancellationToken token);
    QCoro::Task<void> clearSavedStatusLater(CancellationToken token);
    /// Runs a save or restore with the status shown: `saving`, then `saved` or `failed`.
    template <typename T> QCoro::Task<T> showingProgress(QCoro::Task<T> operation);
    void markSaved();
    void recordFailure(const QString& message);
    void setStatus(Status status);
    void setLastErrorMessage(std::optional<QString> message);
    void cancelPendingTasks();

    RuleRepository& m_repository;
    Clock& m_clock;
    Clock::Duration m_debounceInterval;
    Clock::Duration m_savedDisplayDuration;
    Status m_status;
    std::optional<QString> m_lastErrorMessage;
    bool m_hasLoadedRulesSuccessfully = false;
    bool m_isRestoringRules = false;
    std::unique_ptr<CancellationSource> m_debouncedSave;
    std::unique_ptr<CancellationSource> m_clearSavedStatus;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace mivo
