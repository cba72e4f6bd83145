#include "engine/execution/rule_executor.h"

#include "engine/execution/rule_executor_walk.h"
#include "engine/logging/rule_logger.h"
#include "platform/async_event.h"
#include "platform/clock.h"
#include "platform/rule_coded_error.h"

namespace mivo {

namespace {

template <typename Record> const Record* firstOf(const std::vector<std::exception_ptr>& errors) {
    for (const auto& error : errors) {
        try {
            std::rethrow_exception(error);
        } catch (const Record& record) {
            return &record;
        } catch (...) {
        }
    }
    return nullptr;
}

std::vector<const RuleNode*> childrenOf(const RuleNode& node) {
    std::vector<const RuleNode*> children;
    children.reserve(node.children.size());
    for (const RuleNode& child : node.children) {
        children.push_back(&child);
    }
    return children;
}

/// The branches of one node: their outcomes by index, the errors in the order they arrived,
/// and the group's own cancellation, which a branch that ends the run fires for its siblings.
struct BranchGroup {
    explicit BranchGroup(const CancellationToken& parent, size_t count)
        : source(parent)
        , outcomes(count)
        , remaining(count) {}

    CancellationSource source;
    std::vector<std::optional<RuleBranchExecutionOutcome>> outcomes;
    std::vector<std::exception_ptr> errors;
    size_t remaining;
    AsyncEvent done;
};

} // namespace

RuleExecutor::RuleExecutor(RuleActionRegistry actionRegistry, RuleConditionRegistry conditionRegistry,
                           RuleLogger& logger, Clock& clock)
    : m_actionRegistry(std::move(actionRegistry))
    , m_conditionRegistry(std::move(conditionRegistry))
    , m_logger(logger)
    , m_clock(clock) {}

QCoro::Task<RuleExecutor::ExecutionResult>
RuleExecutor::execute(AutomationRule rule, RuleTriggerEvent event, std::optional<QUuid> executionID,
                      std::shared_ptr<RuleActionOutputStore> actionOutputs,
                      RuleExecutionItemStatusMap initialItemStatuses, UuidSet passedConditionNodeIDs,
                      CancellationToken cancellation, RuleInterruptionOutcome interruptionOutcome,
                      RuleRunActivityReport reportActivity) const {
    auto walk = std::make_shared<Walk>();
    walk->rule = std::move(rule);
    walk->event = std::move(event);
    walk->executionID = executionID;
    walk->recorder = std::make_shared<ExecutionRecorder>(std::move(initialItemStatuses));
    walk->interruptionOutcome = std::move(interruptionOutcome);
    walk->reportActivity = std::move(reportActivity);
    if (!actionOutputs) {
        actionOutputs = std::make_shared<RuleActionOutputStore>();
    }

    std::vector<const RuleNode*> selected;
    for (const RuleNode& child : walk->rule.ruleData.children) {
        if (child.kind == RuleNodeKind::action) {
            selected.push_back(&child);
        } else if (child.kind == RuleNodeKind::condition && passedConditionNodeIDs.contains(child.id)) {
            for (const RuleNode& grandchild : child.children) {
                selected.push_back(&grandchild);
            }
        }
    }
    cancellation.throwIfCancelled();
    RuleNodeExecutionResult result;
    if (!selected.empty()) {
        result = co_await executeBranches(walk, std::move(selected), actionOutputs, cancellation);
    }
    co_return ExecutionResult{std::move(result), walk->recorder->itemStatuses()};
}

QCoro::Task<RuleNodeExecutionResult> RuleExecutor::executeNode(WalkPointer walk, const RuleNode* node,
                                                               Store store, CancellationToken token) const {
    token.throwIfCancelled();
    switch (node->kind) {
    case RuleNodeKind::trigger:
        co_return RuleNodeExecutionResult{};
    case RuleNodeKind::condition: {
        if (!co_await conditionsMatch(walk, node, store, token)) {
            co_return RuleNodeExecutionResult{false, false, std::nullopt};
        }
        token.throwIfCancelled();
        if (node->children.empty()) {
            co_return RuleNodeExecutionResult{};
        }
        co_return co_await executeBranches(walk, childrenOf(*node), store, token);
    }
    case RuleNodeKind::action:
        break;
    }

    bool hadErrors = false;
    std::optional<RuleLoggerReason> pendingReason;
    for (size_t position = 0; position < node->instances.size(); ++position) {
        if (node->instances[position].key.isUnselected()) {
            continue;
        }
        token.throwIfCancelled();
        const ActionEnding ending = co_await executeAction(walk, node, position, store, token);
        switch (ending.kind) {
        case ActionEnding::Kind::next:
            break;
        case ActionEnding::Kind::nextWithErrors:
            hadErrors = true;
            break;
        case ActionEnding::Kind::nextWithStopReason:
            if (!pendingReason) {
                pendingReason = ending.reason;
            }
            break;
        case ActionEnding::Kind::endNode:
            co_return RuleNodeExecutionResult{false, false, ending.reason};
        }
    }
    token.throwIfCancelled();
    if (node->children.empty()) {
        co_return RuleNodeExecutionResult{true, hadErrors, pendingReason};
    }
    const RuleNodeExecutionResult branches = co_await executeBranches(walk, childrenOf(*node), store, token);
    co_return RuleNodeExecutionResult{branches.completed, hadErrors || branches.completedWithErrors,
                                      pendingReason ? pendingReason : branches.stoppedReason};
}

QCoro::Task<RuleNodeExecutionResult> RuleExecutor::executeBranches(WalkPointer walk,
                                                                   std::vector<const RuleNode*> nodes,
                                                                   Store parentStore,
                                                                   CancellationToken token) const {
    auto group = std::make_shared<BranchGroup>(token, nodes.size());
    const auto runChild = [](const RuleExecutor* executor, WalkPointer walk, int index, const RuleNode* node,
                             Store store, std::shared_ptr<BranchGroup> group) -> QCoro::Task<void> {
        try {
            group->outcomes[size_t(index)] =
                co_await executor->executeBranch(walk, index, node, std::move(store), group->source.token());
        } catch (...) {
            group->errors.push_back(std::current_exception());
            if (group->errors.size() == 1) {
                group->source.cancel();
            }
        }
        if (--group->remaining == 0) {
            group->done.set();
        }
    };
    // Every branch starts at once, each on a copy of the parent's outputs: what one branch
    // records is seen below it, never by its siblings.
    for (size_t index = 0; index < nodes.size(); ++index) {
        auto store = std::make_shared<RuleActionOutputStore>(*parentStore);
        [[maybe_unused]] auto child = runChild(this, walk, int(index), nodes[index], std::move(store), group);
    }
    // Not cancellable: no branch outlives the node that started it.
    co_await group->done.wait();

    if (!group->errors.empty()) {
        const auto interruption = walk->interruptionOutcome ? walk->interruptionOutcome() : std::nullopt;
        const auto statuses = walk->recorder->itemStatuses();
        if (interruption && interruption->outcomeCase() == RuleExecutionOutcome::Case::cancelled) {
            throw RuleExecutionCancelled(interruption->reason(), statuses);
        }
        if (const auto* cancelled = firstOf<RuleExecutionCancelled>(group->errors)) {
            throw RuleExecutionCancelled(cancelled->reason, statuses);
        }
        if (interruption && interruption->outcomeCase() == RuleExecutionOutcome::Case::stopped) {
            throw RuleExecutionStopped(interruption->reason(), statuses);
        }
        if (const auto* stopped = firstOf<RuleExecutionStopped>(group->errors)) {
            throw RuleExecutionStopped(stopped->reason, statuses);
        }
        if (const auto* failure = firstOf<RuleExecutionFailure>(group->errors)) {
            throw RuleExecutionFailure(failure->error, statuses, failure->stopsExecution);
        }
        std::rethrow_exception(group->errors.front());
    }

    bool completed = true;
    bool completedWithErrors = false;
    std::optional<RuleLoggerReason> stoppedReason;
    const RuleExecutionFailure* failure = nullptr;
    for (const auto& outcome : group->outcomes) {
        completed = completed && outcome->completed;
        completedWithErrors = completedWithErrors || outcome->completedWithErrors;
        if (outcome->stoppedReason && !stoppedReason) {
            stoppedReason = outcome->stoppedReason;
        }
        if (outcome->failure && !failure) {
            failure = &*outcome->failure;
        }
    }
    if (stoppedReason) {
        co_return RuleNodeExecutionResult{false, completedWithErrors, stoppedReason};
    }
    if (failure) {
        throw RuleExecutionFailure(failure->error, walk->recorder->itemStatuses(), false);
    }
    co_return RuleNodeExecutionResult{completed, completedWithErrors, std::nullopt};
}

QCoro::Task<RuleBranchExecutionOutcome> RuleExecutor::executeBranch(WalkPointer walk, int index,
                                                                    const RuleNode* node, Store store,
                                                                    CancellationToken token) const {
    std::optional<RuleExecutionFailure> failure;
    try {
        const RuleNodeExecutionResult result = co_await executeNode(walk, node, std::move(store), token);
        co_return RuleBranchExecutionOutcome{index, result.completed, result.completedWithErrors,
                                             std::nullopt, result.stoppedReason};
    } catch (const RuleExecutionFailure& thrown) {
        if (thrown.stopsExecution) {
            throw;
        }
        failure = thrown;
    }
    co_return RuleBranchExecutionOutcome{index, false, false, std::move(failure), std::nullopt};
}

QCoro::Task<RuleExecutor::RunEnding>
RuleExecutor::run(AutomationRule rule, RuleTriggerEvent event, std::optional<QUuid> executionID,
                  std::shared_ptr<RuleActionOutputStore> actionOutputs,
                  RuleExecutionItemStatusMap initialItemStatuses, UuidSet passedConditionNodeIDs,
                  CancellationToken cancellation, RuleInterruptionOutcome interruptionOutcome,
                  RuleRunActivityReport reportActivity) const {
    using Kind = RunEnding::Kind;
    const auto executionFailed = [] {
        return RuleLoggerReason{QStringLiteral("execution_failed"), {}};
    };
    // Kept for the endings that name no statuses of their own.
    const RuleExecutionItemStatusMap cameWith = initialItemStatuses;
    RunEnding ending;
    ending.kind = Kind::interrupted;
    // Each kind of ending is told apart here, once.
    try {
        ExecutionResult result =
            co_await execute(std::move(rule), std::move(event), executionID, std::move(actionOutputs),
                             std::move(initialItemStatuses), std::move(passedConditionNodeIDs), cancellation,
                             std::move(interruptionOutcome), std::move(reportActivity));
        cancellation.throwIfCancelled();
        ending.kind = Kind::walked;
        ending.outcome = outcomeOf(result.result);
        ending.itemStatuses = std::move(result.itemStatuses);
        ending.stoppedByAction = result.result.stoppedReason.has_value();
    } catch (const RuleExecutionFailure& failure) {
        ending.outcome = RuleExecutionOutcome::failed(executionFailed(), failure.error);
        ending.itemStatuses = failure.itemStatuses;
    } catch (const RuleExecutionStopped& stopped) {
        ending.outcome = RuleExecutionOutcome::stopped(stopped.reason);
        ending.itemStatuses = stopped.itemStatuses;
    } catch (const RuleExecutionCancelled& cancelled) {
        ending.outcome = RuleExecutionOutcome::cancelled(cancelled.reason);
        ending.itemStatuses = cancelled.itemStatuses;
    } catch (const CancellationError&) {
        ending.kind = Kind::taskCancelled;
    } catch (...) {
        ending.outcome = RuleExecutionOutcome::failed(executionFailed(),
                                                      RuleLoggerErrorInfo::make(std::current_exception()));
        ending.itemStatuses = cameWith;
    }
    co_return ending;
}

RuleExecutionOutcome RuleExecutor::outcomeOf(const RuleNodeExecutionResult& result) {
    if (result.stoppedReason) {
        return RuleExecutionOutcome::stopped(*result.stoppedReason);
    }
    if (result.completedWithErrors) {
        return RuleExecutionOutcome::completedWithErrors({QStringLiteral("completed_with_errors"), {}});
    }
    return RuleExecutionOutcome::succeeded(
        {result.completed ? QStringLiteral("all_steps_completed") : QStringLiteral("condition_not_met"), {}});
}

RuleExecutionItemStatus RuleExecutor::interruptionStatus(const RuleExecutionOutcome& outcome) {
    switch (outcome.outcomeCase()) {
    case RuleExecutionOutcome::Case::succeeded:
        return RuleExecutionItemStatus::succeeded;
    case RuleExecutionOutcome::Case::completedWithErrors:
    case RuleExecutionOutcome::Case::failed:
        return RuleExecutionItemStatus::failed;
    case RuleExecutionOutcome::Case::stopped:
        return RuleExecutionItemStatus::stopped;
    case RuleExecutionOutcome::Case::cancelled:
        break;
    }
    return RuleExecutionItemStatus::cancelled;
}

QCoro::Task<void> RuleExecutor::record(const WalkPointer& walk, RuleLoggerEventType type, RuleLoggerItem item,
                                       RuleLoggerExecutionResult result) const {
    RuleLoggerEntry entry;
    entry.timestamp = m_clock.now();
    entry.executionID = *walk->executionID;
    entry.type = type;
    entry.rule = RuleLoggerRuleReference{walk->rule.id, walk->rule.title};
    entry.item = std::move(item);
    entry.result = std::move(result);
    co_await m_logger.record(std::move(entry));
}

} // namespace mivo
