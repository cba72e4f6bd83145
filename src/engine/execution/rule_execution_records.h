#pragma once

#include "engine/records/rule_execution_outcome.h"
#include "engine/records/rule_logger_error_info.h"
#include "engine/records/rule_logger_reason.h"
#include "engine/status/rule_execution_activity_phase.h"
#include "engine/status/rule_execution_item_status_snapshot.h"

#include <exception>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// How the walk of a run reports its end: the result of a node or a set of branches, and the
// three records thrown to end a flow or the whole run. Each thrown record carries a copy of
// the run's item statuses taken when it was built.

namespace mivo {

/// How the walk of a node, or of a set of branches, ended without throwing.
struct RuleNodeExecutionResult {
    /// False when a condition at or below the node was not met, or a stop ended the node or a
    /// branch below it.
    bool completed = true;
    /// Some action failed and let the run go on.
    bool completedWithErrors = false;
    /// The reason of the first action that asked to stop.
    std::optional<RuleLoggerReason> stoppedReason{};

    friend bool operator==(const RuleNodeExecutionResult&, const RuleNodeExecutionResult&) = default;
};

/// A failure that ends a flow (`stopsExecution` false) or the whole run.
struct RuleExecutionFailure : std::exception {
    std::optional<RuleLoggerErrorInfo> error{};
    RuleExecutionItemStatusMap itemStatuses{};
    bool stopsExecution = false;

    RuleExecutionFailure(std::optional<RuleLoggerErrorInfo> error, RuleExecutionItemStatusMap itemStatuses,
                         bool stopsExecution)
        : error(std::move(error))
        , itemStatuses(std::move(itemStatuses))
        , stopsExecution(stopsExecution) {}
    const char* what() const noexcept override { return "The rule's execution failed."; }
};

/// The run is stopped.
struct RuleExecutionStopped : std::exception {
    RuleLoggerReason reason;
    RuleExecutionItemStatusMap itemStatuses{};

    RuleExecutionStopped(RuleLoggerReason reason, RuleExecutionItemStatusMap itemStatuses)
        : reason(std::move(reason))
        , itemStatuses(std::move(itemStatuses)) {}
    const char* what() const noexcept override { return "The rule's execution was stopped."; }
};

/// The run is cancelled.
struct RuleExecutionCancelled : std::exception {
    RuleLoggerReason reason;
    RuleExecutionItemStatusMap itemStatuses{};

    RuleExecutionCancelled(RuleLoggerReason reason, RuleExecutionItemStatusMap itemStatuses)
        : reason(std::move(reason))
        , itemStatuses(std::move(itemStatuses)) {}
    const char* what() const noexcept override { return "The rule's execution was cancelled."; }
};

/// What one branch reports to its group.
struct RuleBranchExecutionOutcome {
    /// The branch's position in the list it was started from, from 0.
    int index = 0;
    bool completed = true;
    bool completedWithErrors = false;
    std::optional<RuleExecutionFailure> failure{};
    std::optional<RuleLoggerReason> stoppedReason{};
};

/// The run's stored stop or cancel request, if any. Read synchronously, at any time.
using RuleInterruptionOutcome = std::function<std::optional<RuleExecutionOutcome>()>;

/// The run's live status sink: a new phase (none with final statuses), the item and its
/// status. Never fails; may be called from several branches of a run at overlapping times.
using RuleRunActivityReport = std::function<QCoro::Task<void>(std::optional<RuleExecutionActivityPhase>,
                                                              RuleExecutionItemID, RuleExecutionItemStatus)>;

} // namespace mivo
