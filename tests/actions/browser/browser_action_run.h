#pragma once

#include "engine/actions/rule_action_handler.h"
#include "engine/records/rule_logger_logged_value.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mivo::test {

/// How a browser action's run ended: its result, its coded error with the logged details, or
/// the stop.
struct Ran {
    std::optional<RuleActionExecutionResult> result;
    std::optional<QString> code;
    QString message;
    RuleLoggerDetails details;
    bool cancelled = false;

    /// A member of the logged details (of the result or the error); "<absent>" when missing.
    RuleLoggerLoggedValue at(const char* key) const;
    /// A member of an object member ("verification", "status").
    RuleLoggerLoggedValue at(const char* key, const char* member) const;
    /// The error's code; "<none>" for a run that ended without one.
    QString failure() const { return code.value_or(QStringLiteral("<none>")); }
};

/// Runs `task` to its end and tells how it ended.
QCoro::Task<Ran> capture(QCoro::Task<RuleActionExecutionResult> task);

} // namespace mivo::test
