#pragma once

#include "engine/actions/rule_action_registry.h"
#include "engine/conditions/rule_condition_handler.h"
#include "engine/execution/execution_recorder.h"
#include "engine/execution/rule_condition_evaluation.h"
#include "engine/execution/rule_execution_records.h"
#include "engine/records/rule_logger_event_type.h"
#include "engine/records/rule_logger_execution_result.h"
#include "engine/records/rule_logger_item.h"
#include "platform/uuid_key.h"

#include <QSet>
#include <memory>
#include <vector>

namespace mivo {

class Clock;
class RuleLogger;

/// Runs the action part of a rule for one run: walks the nodes the run's conditions cleared
/// and everything below them, checks condition nodes on the way, runs action instances one
/// after another through the action registry, and runs the children of every node as
/// concurrent branches. Every step is logged through the rule logger and reported as a live
/// item status.
///
/// One executor serves every run; it keeps no per-run state. Main thread: branches and runs
/// interleave on the event loop wherever a step waits (logging, handlers, delays).
///
/// Cancellation is explicit: the run's token (and a child token per group of branches, so that
/// a branch that ends the run can cancel its siblings) is checked before every step and passed
/// to every handler, and the item in progress gets the status the run's stored request implies.
class RuleExecutor final {
public:
    /// The clock dates entries and measures durations; it and the logger must outlive the
    /// executor.
    RuleExecutor(RuleActionRegistry actionRegistry, RuleConditionRegistry conditionRegistry,
                 RuleLogger& logger, Clock& clock);

    const RuleActionRegistry& actionRegistry() const { return m_actionRegistry; }
    const RuleConditionRegistry& conditionRegistry() const { return m_conditionRegistry; }

    /// How a run's walk ended, as a value instead of what it threw.
    struct RunEnding {
        enum class Kind {
            /// The walk returned: `outcome` is its result's, `itemStatuses` those at its end.
            walked,
            /// A stop, a cancellation request, a failure or another error ended the walk:
            /// `outcome` says which, `itemStatuses` are the ones it ended with (for another
            /// error, those the run came with).
            interrupted,
            /// The run's own task was cancelled: the caller ends it with its stored request.
            taskCancelled,
        };
        Kind kind = Kind::walked;
        std::optional<RuleExecutionOutcome> outcome{};
        RuleExecutionItemStatusMap itemStatuses{};
        /// Whether the walk's result named a stop reason (`walked` only).
        bool stoppedByAction = false;
    };

    /// Runs the rule's actions and returns how the run ended; it throws nothing. Walks the
    /// root's action children and the children of the top-level condition nodes in
    /// `passedConditionNodeIDs`, concurrently. Without `executionID` nothing is logged, while
    /// statuses are still recorded and reported.
    QCoro::Task<RunEnding> run(AutomationRule rule, RuleTriggerEvent event, std::optional<QUuid> executionID,
                               std::shared_ptr<RuleActionOutputStore> actionOutputs,
                               RuleExecutionItemStatusMap initialItemStatuses, UuidSet passedConditionNodeIDs,
                               CancellationToken cancellation, RuleInterruptionOutcome interruptionOutcome,
                               RuleRunActivityReport reportActivity) const;

    /// The status an item interrupted under `outcome` ends with.
    static RuleExecutionItemStatus interruptionStatus(const RuleExecutionOutcome& outcome);

private:
    struct Walk;
    struct ActionEnding;
    using WalkPointer = std::shared_ptr<const Walk>;
    using Store = std::shared_ptr<RuleActionOutputStore>;

    /// How the walk ended without throwing, and the run's item statuses at its end.
    struct ExecutionResult {
        RuleNodeExecutionResult result;
        RuleExecutionItemStatusMap itemStatuses;
    };

    /// The walk itself. Throws RuleExecutionFailure, RuleExecutionStopped,
    /// RuleExecutionCancelled or CancellationError.
    QCoro::Task<ExecutionResult> execute(AutomationRule rule, RuleTriggerEvent event,
                                         std::optional<QUuid> executionID,
                                         std::shared_ptr<RuleActionOutputStore> actionOutputs,
                                         RuleExecutionItemStatusMap initialItemStatuses,
                                         UuidSet passedConditionNodeIDs, CancellationToken cancellation,
                                         RuleInterruptionOutcome interruptionOutcome,
                                         RuleRunActivityReport reportActivity) const;
    /// The run's outcome from the walk's result: a stop reason, else completed with errors,
    /// else succeeded ("condition_not_met" when not completed, else "all_steps_completed").
    static RuleExecutionOutcome outcomeOf(const RuleNodeExecutionResult& result);

    QCoro::Task<RuleNodeExecutionResult> executeNode(WalkPointer walk, const RuleNode* node, Store store,
                                                     CancellationToken token) const;
    QCoro::Task<RuleNodeExecutionResult> executeBranches(WalkPointer walk, std::vector<const RuleNode*> nodes,
                                                         Store parentStore, CancellationToken token) const;
    QCoro::Task<RuleBranchExecutionOutcome> executeBranch(WalkPointer walk, int index, const RuleNode* node,
                                                          Store store, CancellationToken token) const;
    /// Runs the instance at `position` of the action node.
    QCoro::Task<ActionEnding> executeAction(WalkPointer walk, const RuleNode* node, size_t position,
                                            Store store, CancellationToken token) const;
    /// The live-status channel handed to one action's handler.
    std::function<QCoro::Task<void>(RuleExecutionActivityPhase)>
    itemActivityReporter(WalkPointer walk, const RuleNode* node, size_t position) const;
    QCoro::Task<void> reportItemActivity(WalkPointer walk, const RuleNode* node, size_t position,
                                         RuleExecutionActivityPhase phase) const;
    /// Whether the condition node lets the walk into its children. Throws CancellationError or
    /// RuleExecutionFailure.
    QCoro::Task<bool> conditionsMatch(WalkPointer walk, const RuleNode* node, Store store,
                                      CancellationToken token) const;
    QCoro::Task<void> logConditionEvaluation(RuleConditionEvaluation evaluation, WalkPointer walk,
                                             RuleExecutionItemStatusMap itemStatuses) const;
    /// Records one entry of the walk's run; nothing without an execution identifier.
    QCoro::Task<void> record(const WalkPointer& walk, RuleLoggerEventType type, RuleLoggerItem item,
                             RuleLoggerExecutionResult result) const;

    RuleActionRegistry m_actionRegistry;
    RuleConditionRegistry m_conditionRegistry;
    RuleLogger& m_logger;
    Clock& m_clock;
};

} // namespace mivo
