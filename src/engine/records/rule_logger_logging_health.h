#pragma once

#include "engine/records/rule_logger_log_write_failure.h"

#include <optional>

namespace mivo {

/// How the log writer has fared since launch.
struct RuleLoggerLoggingHealth {
    qint64 successfulWriteCount = 0;
    qint64 writeFailureCount = 0;
    std::optional<QDateTime> lastSuccessfulWriteAt{};
    std::optional<RuleLoggerLogWriteFailure> lastWriteFailure{};

    QJsonObject toJson() const;
    /// Throws RuleDecodingError.
    static RuleLoggerLoggingHealth fromJson(const QJsonValue& json);

    friend bool operator==(const RuleLoggerLoggingHealth&, const RuleLoggerLoggingHealth&) = default;
};

} // namespace mivo
