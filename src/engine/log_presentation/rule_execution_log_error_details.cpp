#include "engine/log_presentation/rule_execution_log_error_details.h"

#include "engine/log_presentation/logged_value_members.h"

namespace mivo {

std::optional<RuleExecutionLogErrorDetails>
RuleExecutionLogErrorDetails::fromLogDetails(const RuleLoggerDetails& details) {
    const auto found = details.find(QStringLiteral("error"));
    if (found == details.end()) {
        return std::nullopt;
    }
    return fromLoggedValue(found->second);
}

RuleExecutionLogErrorDetails
RuleExecutionLogErrorDetails::fromLoggedValue(const RuleLoggerLoggedValue& value) {
    RuleExecutionLogErrorDetails error;
    error.rawValue = value;
    const RuleLoggerLoggedValue::Object* members = value.asObject();
    if (!members) {
        return error;
    }
    error.type = textMember(*members, QStringLiteral("type"));
    error.domain = textMember(*members, QStringLiteral("domain"));
    if (const auto code = members->find(QStringLiteral("code"));
        code != members->end() && code->second.asInteger()) {
        error.code = *code->second.asInteger();
    }
    error.stableCode = textMember(*members, QStringLiteral("stableCode"));
    error.message = textMember(*members, QStringLiteral("message"));
    if (const auto details = members->find(QStringLiteral("details"));
        details != members->end() && details->second.asObject()) {
        error.details = *details->second.asObject();
    }
    return error;
}

} // namespace mivo
