#pragma once

#include "platform/rule_coded_error.h"

namespace mivo {

// The repository's refusals around recovery and restore. Fixed English descriptions, shown to
// the user as they stand.

/// Code "primary_changed_during_recovery": "The rules file changed while recovery was in
/// progress. Recovery was stopped to protect the newer file."
RuleCodedError primaryChangedDuringRecoveryError();
/// Code "backup_snapshot_unavailable": "The selected Rule backup is no longer available."
RuleCodedError backupSnapshotUnavailableError();
/// Code "backup_snapshot_not_restorable": "The selected Rule backup cannot be restored: "
/// followed by `reason`.
RuleCodedError backupSnapshotNotRestorableError(const QString& reason);

} // namespace mivo
