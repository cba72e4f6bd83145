#pragma once

#include "model/document/rule_file.h"
#include "storage/rule_backup_snapshot.h"
#include "storage/rule_recovery_report.h"

#include <QString>
#include <qcoro/qcorotask.h>
#include <vector>

namespace mivo {

/// Where the rules live. Four operations, each awaited on the main thread while the file work
/// runs elsewhere; each throws what its work threw. Cancelling the awaiting task neither skips
/// nor stops work already queued.
class RuleRepository {
public:
    virtual ~RuleRepository() = default;

    /// The stored document, with a report when a damaged file had to be recovered.
    virtual QCoro::Task<RuleLoadResult> load() = 0;
    virtual QCoro::Task<void> save(RuleFile file) = 0;
    /// Every restore point, the rules file first.
    virtual QCoro::Task<std::vector<RuleBackupSnapshot>> listBackups() = 0;
    /// Puts the restore point `backupID` in place of the rules file; `current` is the caller's
    /// document, kept as a before-restore copy. Returns the restored document.
    virtual QCoro::Task<RuleFile> restoreBackup(QString backupID, RuleFile current) = 0;
};

} // namespace mivo
