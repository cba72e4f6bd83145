#pragma once

#include "shared/serial_queue.h"
#include "storage/handled_storage_error.h"
#include "storage/rule_backup_calendar.h"
#include "storage/rule_repository.h"
#include "storage/storage_locations.h"

#include <functional>
#include <memory>
#include <vector>

namespace mivo {

class Clock;
class RuleFileMemory;
struct RuleStorageContext;

/// The rules file "rules.json" in "Rules" of the application folder, with its backups. Every
/// operation runs on one serial worker ("app.mivo.rule-persistence"), in the order they were
/// called, so a save never runs between the checks of a restore and its swap. The main thread
/// only waits.
///
/// Main thread: construct, call and destroy it there. `clock` gives the current time (backup
/// and quarantine stamps, the image cache's age) and must outlive the repository. Handled
/// errors (the image cache, a recovered or repaired rules file) go to `reportHandledError` on
/// the main thread. Destruction waits for queued work to finish.
class JSONRuleRepository final : public RuleRepository {
public:
    JSONRuleRepository(StorageLocations locations, const Clock& clock, RuleBackupCalendar calendar,
                       HandledStorageErrorSink reportHandledError = {});
    ~JSONRuleRepository() override;
    JSONRuleRepository(const JSONRuleRepository&) = delete;
    JSONRuleRepository& operator=(const JSONRuleRepository&) = delete;

    QString rulesFile() const { return m_locations.rulesFile(); }

    QCoro::Task<RuleLoadResult> load() override;
    QCoro::Task<void> save(RuleFile file) override;
    QCoro::Task<std::vector<RuleBackupSnapshot>> listBackups() override;
    QCoro::Task<RuleFile> restoreBackup(QString backupID, RuleFile current) override;

    /// The preparation at launch, before the first load: failures are dropped, since every
    /// operation prepares again and fails with them then.
    QCoro::Task<void> prepareStorage();

private:
    using Work = std::function<void(const RuleStorageContext&, std::vector<HandledStorageError>&)>;

    /// Queues `work` and resumes once it ran; reports its handled errors, then rethrows what it
    /// threw.
    QCoro::Task<void> perform(Work work);

    StorageLocations m_locations;
    const Clock& m_clock;
    RuleBackupCalendar m_calendar;
    HandledStorageErrorSink m_reportHandledError;
    /// Used only by the queued work, one call at a time.
    std::unique_ptr<RuleFileMemory> m_memory;
    SerialQueue m_queue;
};

} // namespace mivo
