#pragma once

#include "engine/execution/rule_executor.h"

// The executor's per-run inputs, shared by every branch of one walk.

namespace mivo {

struct RuleExecutor::Walk {
    AutomationRule rule;
    RuleTriggerEvent event;
    std::optional<QUuid> executionID;
    std::shared_ptr<ExecutionRecorder> recorder;
    RuleInterruptionOutcome interruptionOutcome;
    RuleRunActivityReport reportActivity;

    /// The stored request, or cancelled ("cancelled") when the run holds none.
    RuleExecutionOutcome interruption() const {
        if (interruptionOutcome) {
            if (auto stored = interruptionOutcome()) {
                return *stored;
            }
        }
        return RuleExecutionOutcome::cancelled({QStringLiteral("cancelled"), {}});
    }
};

/// How one action step tells the walk to go on.
struct RuleExecutor::ActionEnding {
    enum class Kind { next, nextWithErrors, nextWithStopReason, endNode };
    Kind kind = Kind::next;
    std::optional<RuleLoggerReason> reason{};
};

} // namespace mivo
