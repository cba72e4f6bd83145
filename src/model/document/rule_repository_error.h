#pragma once

#include "platform/rule_coded_error.h"

namespace mivo {

/// Why a rules file (or a backup, or an imported rule) was refused. The message is the
/// description shown to the user: "Unsupported rules schema version 2." or
/// "Invalid rules file: " followed by what is wrong.
class RuleRepositoryError final : public RuleCodedError {
public:
    enum class Kind { unsupportedSchemaVersion, invalidRuleFile };

    /// Code "unsupported_schema_version"; details {"schemaVersion": version}.
    static RuleRepositoryError unsupportedSchemaVersion(qint64 version);
    /// Code "invalid_rule_file"; details {"reason": reason}.
    static RuleRepositoryError invalidRuleFile(const QString& reason);

    Kind kind() const noexcept { return m_kind; }
    /// The version found, for unsupportedSchemaVersion.
    qint64 schemaVersion() const noexcept { return m_schemaVersion; }
    /// The message after "Invalid rules file: ", for invalidRuleFile.
    const QString& reason() const noexcept { return m_reason; }

private:
    RuleRepositoryError(Kind kind, QString code, QString message, QJsonObject details);

    Kind m_kind;
    qint64 m_schemaVersion = 0;
    QString m_reason;
};

} // namespace mivo
