#pragma once

#include "platform/rule_coded_error.h"

namespace mivo {

/// Why a rules file (or a backup, or an imported rule) was refused. The message is the
/// description shown to the user: "Unsupported rules schema version 2." or
/// "Invalid rules file: " followed by what is wrong.
class RuleRepositoryError final : public RuleCodedError {
public:
    enum class Kind {
        unsupportedSchemaVersion,
        invalidRuleFile,
        backupSnapshotNotRestorable,
        primaryChangedDuringRecovery,
        backupSnapshotUnavailable,
        backupRestoreUnavailable,
    };

    /// Code "unsupported_schema_version"; details {"schemaVersion": version}.
    static RuleRepositoryError unsupportedSchemaVersion(qint64 version);
    /// Code "invalid_rule_file"; details {"reason": reason}.
    static RuleRepositoryError invalidRuleFile(const QString& reason);
    /// "The selected Rule backup cannot be restored: " followed by `reason`.
    static RuleRepositoryError backupSnapshotNotRestorable(const QString& reason);
    /// The rules file changed while recovery or a restore ran; the newer file is kept.
    static RuleRepositoryError primaryChangedDuringRecovery();
    static RuleRepositoryError backupSnapshotUnavailable();
    /// For a repository that cannot restore backups.
    static RuleRepositoryError backupRestoreUnavailable();

    Kind kind() const noexcept { return m_kind; }
    /// The version found, for unsupportedSchemaVersion.
    qint64 schemaVersion() const noexcept { return m_schemaVersion; }
    /// The message after the fixed opening, for invalidRuleFile and backupSnapshotNotRestorable.
    const QString& reason() const noexcept { return m_reason; }

private:
    RuleRepositoryError(Kind kind, QString code, QString message, QJsonObject details);

    Kind m_kind;
    qint64 m_schemaVersion = 0;
    QString m_reason;
};

} // namespace mivo
