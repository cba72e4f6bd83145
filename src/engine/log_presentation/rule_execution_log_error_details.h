#pragma once

#include "engine/records/rule_logger_logged_value.h"

#include <optional>

namespace mivo {

/// The error a log entry recorded, as the log window and the run inspection show it: read
/// member by member from the logged error object, so that an entry of another version of the
/// program (or a hand-edited one) still shows what can be read.
struct RuleExecutionLogErrorDetails {
    /// The whole logged error, unchanged.
    RuleLoggerLoggedValue rawValue;
    std::optional<QString> type;
    std::optional<QString> domain;
    std::optional<qint64> code;
    std::optional<QString> stableCode;
    std::optional<QString> message;
    /// Empty unless the error's "details" is an object.
    RuleLoggerDetails details;

    /// The error under "error" of an item's details; none without that key.
    static std::optional<RuleExecutionLogErrorDetails> fromLogDetails(const RuleLoggerDetails& details);
    /// Any value: members of another case than expected (and every member, for a value that
    /// is not an object) are left absent.
    static RuleExecutionLogErrorDetails fromLoggedValue(const RuleLoggerLoggedValue& value);
};

} // namespace mivo
