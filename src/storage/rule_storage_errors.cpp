#include "storage/rule_storage_errors.h"

namespace mivo {

RuleCodedError primaryChangedDuringRecoveryError() {
    return RuleCodedError(
        QStringLiteral("primary_changed_during_recovery"),
        QStringLiteral("The rules file changed while recovery was in progress. Recovery was "
                       "stopped to protect the newer file."));
}

RuleCodedError backupSnapshotUnavailableError() {
    return RuleCodedError(QStringLiteral("backup_snapshot_unavailable"),
                          QStringLiteral("The selected Rule backup is no longer available."));
}

RuleCodedError backupSnapshotNotRestorableError(const QString& reason) {
    return RuleCodedError(QStringLiteral("backup_snapshot_not_restorable"),
                          QStringLiteral("The selected Rule backup cannot be restored: ") + reason);
}

} // namespace mivo
