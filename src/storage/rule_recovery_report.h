#pragma once

#include "model/document/rule_file.h"
#include "storage/rule_backup_tier.h"

#include <QString>
#include <QUuid>
#include <optional>
#include <vector>

namespace mivo {

/// What the load did to a damaged rules file, so that the user learns of it: the damaged bytes
/// were kept in a quarantine file, and the rules came from a backup or from what could be
/// saved of the damaged document.
struct RuleRecoveryReport {
    enum class Method { restoredFromBackup, repaired };

    /// A rule or group that the repair had to leave out.
    struct DroppedItem {
        QUuid id;
        QString title;
        friend bool operator==(const DroppedItem&, const DroppedItem&) = default;
    };

    Method method = Method::restoredFromBackup;
    /// Why the rules file could not be used (the load's own error message).
    QString damage;
    /// The file name of the quarantined copy in the rules file's folder.
    QString quarantineFileName;
    /// The backup restored from (restoredFromBackup): its tier and file name.
    RuleBackupTier backupTier = RuleBackupTier::latest;
    QString backupFileName;
    /// What the repair dropped (repaired), in stored order.
    std::vector<DroppedItem> droppedRules;
    std::vector<DroppedItem> droppedGroups;

    friend bool operator==(const RuleRecoveryReport&, const RuleRecoveryReport&) = default;
};

/// The result of loading the rules file: the document, and what was done to a damaged file.
struct RuleLoadResult {
    RuleFile file;
    std::optional<RuleRecoveryReport> recovery;
};

} // namespace mivo
