#pragma once

#include "engine/records/rule_logger_logging_health.h"

namespace mivo {

/// What the diagnostics export says about logging beside the log itself.
struct RuleLoggerSupportDiagnostics {
    RuleLoggerLoggingHealth logging{};
    /// The error met while reading the log back, if any.
    std::optional<RuleLoggerErrorInfo> logReadError{};

    QJsonObject toJson() const;
    /// Throws RuleDecodingError.
    static RuleLoggerSupportDiagnostics fromJson(const QJsonValue& json);

    friend bool operator==(const RuleLoggerSupportDiagnostics&,
                           const RuleLoggerSupportDiagnostics&) = default;
};

} // namespace mivo
