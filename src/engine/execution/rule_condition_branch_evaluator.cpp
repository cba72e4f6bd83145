#include "engine/execution/rule_condition_branch_evaluator.h"

#include "engine/conditions/rule_condition_instance_evaluation.h"
#include "engine/execution/elapsed_milliseconds.h"
#include "engine/execution/rule_executor.h"
#include "platform/async_event.h"
#include "platform/clock.h"

#include <algorithm>

namespace mivo {

namespace {

/// What the branches of one call share: the run's inputs, and their results as they finish.
struct BranchGroup {
    AutomationRule rule;
    RuleTriggerEvent event;
    std::vector<RuleEvaluator::BranchEvaluation> finished;
    size_t remaining = 0;
    AsyncEvent done;
};

QCoro::Task<void> report(const RuleEvaluator::ItemStatusReport& reportItemStatus, RuleExecutionItemID item,
                         RuleExecutionItemStatus status) {
    if (reportItemStatus) {
        co_await reportItemStatus(item, status);
    }
}

} // namespace

RuleConditionBranchEvaluator::RuleConditionBranchEvaluator(RuleConditionRegistry registry, const Clock& clock)
    : m_registry(std::move(registry))
    , m_clock(clock) {}

QCoro::Task<RuleEvaluator::BranchesResult> RuleConditionBranchEvaluator::evaluateBranches(
    const AutomationRule& rule, const RuleTriggerEvent& event, CancellationToken cancellation,
    RuleInterruptionOutcome interruptionOutcome, ItemStatusReport reportItemStatus) const {
    BranchesResult result;
    // `rule` and `event` are the caller's: read only before the first wait, and copied only
    // when there is a branch to evaluate.
    if (std::ranges::none_of(rule.ruleData.children,
                             [](const RuleNode& child) { return child.kind == RuleNodeKind::condition; })) {
        co_return result;
    }
    auto group = std::make_shared<BranchGroup>();
    group->rule = rule;
    group->event = event;
    std::vector<const RuleNode*> branches;
    bool hasActions = false;
    for (const RuleNode& child : group->rule.ruleData.children) {
        hasActions = hasActions || child.kind == RuleNodeKind::action;
        if (child.kind == RuleNodeKind::condition) {
            branches.push_back(&child);
        }
    }

    const auto runBranch = [](const RuleConditionBranchEvaluator* evaluator, const RuleNode* node, int index,
                              std::shared_ptr<BranchGroup> group, CancellationToken cancellation,
                              RuleInterruptionOutcome interruptionOutcome,
                              ItemStatusReport reportItemStatus) -> QCoro::Task<void> {
        // Never throws, so every branch counts itself off.
        // Made outside the co_await: GCC 12 destroys temporaries made inside one twice.
        auto pending =
            evaluator->evaluateBranch(*node, index, group->rule, group->event, std::move(cancellation),
                                      std::move(interruptionOutcome), std::move(reportItemStatus));
        group->finished.push_back(co_await std::move(pending));
        if (--group->remaining == 0) {
            group->done.set();
        }
    };
    // Every branch starts before any result is awaited; none is cancelled because another ended.
    group->remaining = branches.size();
    for (size_t index = 0; index < branches.size(); ++index) {
        [[maybe_unused]] auto branch = runBranch(this, branches[index], int(index), group, cancellation,
                                                 interruptionOutcome, reportItemStatus);
    }
    // Not cancellable: a stop reaches the branches through their token, and they always end.
    co_await group->done.wait();

    std::vector<BranchEvaluation> finished = std::move(group->finished);
    std::sort(finished.begin(), finished.end(),
              [](const BranchEvaluation& a, const BranchEvaluation& b) { return a.index < b.index; });
    for (BranchEvaluation& branch : finished) {
        std::move(branch.conditions.begin(), branch.conditions.end(), std::back_inserter(result.conditions));
        if (branch.passed) {
            result.passedConditionNodeIDs.insert(branch.nodeID);
        }
    }
    result.shouldRun = hasActions || !result.passedConditionNodeIDs.isEmpty();
    co_return result;
}

QCoro::Task<RuleEvaluator::BranchEvaluation>
RuleConditionBranchEvaluator::evaluateBranch(const RuleNode& node, int index, const AutomationRule& rule,
                                             const RuleTriggerEvent& event, CancellationToken cancellation,
                                             RuleInterruptionOutcome interruptionOutcome,
                                             ItemStatusReport reportItemStatus) const {
    const bool matchesAny = node.conditionMatchMode == RuleConditionMatchMode::or_;
    // Without an early end, `and` passes and `or` fails (also with nothing to evaluate).
    BranchEvaluation branch{index, node.id, {}, !matchesAny};
    for (size_t offset = 0; offset < node.instances.size(); ++offset) {
        const RuleComponentInstance& instance = node.instances[offset];
        if (instance.key.isUnselected()) {
            continue;
        }
        const RuleExecutionItemID item{node.id, instance.id};
        const Clock::Duration startedAt = m_clock.continuousNow();
        co_await report(reportItemStatus, item, RuleExecutionItemStatus::running);

        // No outputs yet: no action has run before the top-level conditions.
        auto pending = evaluateConditionInstance(m_registry, instance, rule, event, nullptr, cancellation);
        const RuleConditionInstanceOutcome evaluated = co_await std::move(pending);

        if (evaluated.interrupted) {
            const std::optional<RuleExecutionOutcome> requested =
                interruptionOutcome ? interruptionOutcome() : std::nullopt;
            const RuleExecutionItemStatus status =
                requested ? RuleExecutor::interruptionStatus(*requested) : RuleExecutionItemStatus::cancelled;
            co_await report(reportItemStatus, item, status);
            branch.passed = false;
            co_return branch;
        }
        if (evaluated.error) {
            co_await report(reportItemStatus, item, RuleExecutionItemStatus::failed);
            branch.conditions.push_back(RuleConditionEvaluation::make(
                node, instance, qint64(offset) + 1, rule, RuleConditionEvaluationDetails::handlerFailed(),
                evaluated.error, elapsedMilliseconds(startedAt, m_clock.continuousNow())));
            branch.passed = false;
            co_return branch;
        }

        const bool passed = evaluated.details->passed;
        co_await report(reportItemStatus, item,
                        passed ? RuleExecutionItemStatus::succeeded : RuleExecutionItemStatus::skipped);
        branch.conditions.push_back(
            RuleConditionEvaluation::make(node, instance, qint64(offset) + 1, rule, *evaluated.details,
                                          nullptr, elapsedMilliseconds(startedAt, m_clock.continuousNow())));
        if (passed == matchesAny) {
            branch.passed = matchesAny;
            co_return branch;
        }
    }
    co_return branch;
}

} // namespace mivo
