#pragma once

#include "engine/actions/rule_action_handler.h"
#include "engine/records/rule_logger_error_info.h"
#include "platform/sim/simulated_clock.h"
#include "support/task_helpers.h"

#include <gtest/gtest.h>
#include <optional>

namespace mivo::test {

/// A context holding `values` as the action's configuration.
inline RuleActionContext inputActionContext(const RuleComponentCatalog& catalog,
                                            RuleComponentValue::Dictionary values,
                                            CancellationToken token = {}) {
    RuleActionContext context{.catalog = catalog};
    context.configuration = RuleTypedConfiguration{std::move(values)};
    context.cancellation = std::move(token);
    return context;
}

/// Details as the log keeps them: whole numbers read back as integers.
inline RuleLoggerDetails asLogged(const RuleLoggerDetails& details) {
    return *RuleLoggerLoggedValue::fromJson(ruleLoggerDetailsToJson(details)).asObject();
}

/// How a run threw: the logged error, or none when it did not throw a coded error.
struct ThrownError {
    QString code;
    QString message;
    RuleLoggerDetails details;
};

/// The coded error `task` ends with, none when it succeeds: run to its end with runTask, or
/// watched by a TaskProbe while a test drives the simulated clock.
inline QCoro::Task<std::optional<ThrownError>> codedErrorOf(QCoro::Task<RuleActionExecutionResult> task) {
    try {
        co_await std::move(task);
    } catch (const RuleCodedError& error) {
        co_return ThrownError{error.code(), error.message(), RuleLoggerErrorInfo::make(error).details};
    }
    co_return std::nullopt;
}

} // namespace mivo::test
