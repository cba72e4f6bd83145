#include "model/document/rule_repository_error.h"

namespace mivo {

RuleRepositoryError::RuleRepositoryError(Kind kind, QString code, QString message, QJsonObject details)
    : RuleCodedError(std::move(code), std::move(message), std::move(details))
    , m_kind(kind) {}

RuleRepositoryError RuleRepositoryError::unsupportedSchemaVersion(qint64 version) {
    RuleRepositoryError error(Kind::unsupportedSchemaVersion, QStringLiteral("unsupported_schema_version"),
                              QStringLiteral("Unsupported rules schema version %1.").arg(version),
                              QJsonObject{{QStringLiteral("schemaVersion"), version}});
    error.m_schemaVersion = version;
    return error;
}

RuleRepositoryError RuleRepositoryError::invalidRuleFile(const QString& reason) {
    RuleRepositoryError error(Kind::invalidRuleFile, QStringLiteral("invalid_rule_file"),
                              QStringLiteral("Invalid rules file: ") + reason,
                              QJsonObject{{QStringLiteral("reason"), reason}});
    error.m_reason = reason;
    return error;
}

RuleRepositoryError RuleRepositoryError::backupSnapshotNotRestorable(const QString& reason) {
    RuleRepositoryError error(Kind::backupSnapshotNotRestorable,
                              QStringLiteral("backup_snapshot_not_restorable"),
                              QStringLiteral("The selected Rule backup cannot be restored: ") + reason,
                              QJsonObject{{QStringLiteral("reason"), reason}});
    error.m_reason = reason;
    return error;
}

RuleRepositoryError RuleRepositoryError::primaryChangedDuringRecovery() {
    return RuleRepositoryError(
        Kind::primaryChangedDuringRecovery, QStringLiteral("primary_changed_during_recovery"),
        QStringLiteral("The rules file changed while recovery was in progress. Recovery was "
                       "stopped to protect the newer file."),
        {});
}

RuleRepositoryError RuleRepositoryError::backupSnapshotUnavailable() {
    return RuleRepositoryError(Kind::backupSnapshotUnavailable, QStringLiteral("backup_snapshot_unavailable"),
                               QStringLiteral("The selected Rule backup is no longer available."), {});
}

RuleRepositoryError RuleRepositoryError::backupRestoreUnavailable() {
    return RuleRepositoryError(
        Kind::backupRestoreUnavailable, QStringLiteral("backup_restore_unavailable"),
        QStringLiteral("Rule backup restoration is unavailable for this Rules repository."), {});
}

} // namespace mivo
