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

} // namespace mivo
