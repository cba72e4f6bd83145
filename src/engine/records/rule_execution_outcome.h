#pragma once

#include "engine/records/rule_logger_error_info.h"
#include "engine/records/rule_logger_reason.h"

#include <optional>

namespace mivo {

class JsonTextWriter;

/// How one run of a rule ended. Every case carries a reason; only `failed` may carry the
/// error. Stored in the log, so the JSON form is a stored format:
/// {"stopped":{"_0":{reason}}}, {"failed":{"reason":{…},"error":{…}}} (error left out when
/// absent).
class RuleExecutionOutcome final {
public:
    /// In rank order: a run keeps the outcome of strictly higher rank when a stop or cancel
    /// request meets its own result.
    enum class Case { succeeded, completedWithErrors, failed, stopped, cancelled };

    static RuleExecutionOutcome succeeded(RuleLoggerReason reason);
    static RuleExecutionOutcome completedWithErrors(RuleLoggerReason reason);
    static RuleExecutionOutcome failed(RuleLoggerReason reason,
                                       std::optional<RuleLoggerErrorInfo> error = {});
    static RuleExecutionOutcome stopped(RuleLoggerReason reason);
    static RuleExecutionOutcome cancelled(RuleLoggerReason reason);

    Case outcomeCase() const noexcept { return m_case; }
    /// 0 (succeeded) to 4 (cancelled).
    int rank() const noexcept { return static_cast<int>(m_case); }
    const RuleLoggerReason& reason() const noexcept { return m_reason; }
    const std::optional<RuleLoggerErrorInfo>& error() const noexcept { return m_error; }

    /// The JSON key of a case ("completedWithErrors").
    static QString caseName(Case outcomeCase);
    /// The snake_case name the usage analytics report ("completed_with_errors").
    static QString analyticsName(Case outcomeCase);

    QJsonObject toJson() const;
    /// Writes what `toJson` holds, as the writer writes it, without making it first.
    void writeJson(JsonTextWriter& writer) const;
    /// Throws RuleDecodingError; "Invalid number of keys found, expected one." unless exactly
    /// one key names a case (other keys are ignored).
    static RuleExecutionOutcome fromJson(const QJsonValue& json);

private:
    RuleExecutionOutcome(Case outcomeCase, RuleLoggerReason reason, std::optional<RuleLoggerErrorInfo> error);

    Case m_case;
    RuleLoggerReason m_reason;
    std::optional<RuleLoggerErrorInfo> m_error{};
};

} // namespace mivo
