#pragma once

#include "engine/execution/rule_evaluator.h"

namespace mivo {

class Clock;

/// The evaluator of a rule's top-level conditions: every condition child of the root runs as
/// its own branch, all at once; within a branch the conditions go one after another through the
/// registry's handler and stop early by match mode (`and` at the first condition that fails,
/// `or` at the first that passes). Placeholders ("component.unselected") are passed over but
/// keep their place in the numbering. A condition interrupted by a stop or cancel is reported
/// with the status the run's request implies and gets no record; a handler that throws fails
/// its condition and its branch. The rule runs when the root has an action child or a branch
/// passed.
///
/// Holds only its registry; one serves every run. Main thread.
class RuleConditionBranchEvaluator final : public RuleEvaluator {
public:
    /// `clock` (which must outlive the evaluator) times every condition.
    RuleConditionBranchEvaluator(RuleConditionRegistry registry, const Clock& clock);

    QCoro::Task<BranchesResult> evaluateBranches(const AutomationRule& rule, const RuleTriggerEvent& event,
                                                 CancellationToken cancellation,
                                                 RuleInterruptionOutcome interruptionOutcome,
                                                 ItemStatusReport reportItemStatus) const override;

    /// Evaluates the branch at `index` among the root's condition children. `node`, `rule` and
    /// `event` must outlive the call. Never throws.
    QCoro::Task<BranchEvaluation> evaluateBranch(const RuleNode& node, int index, const AutomationRule& rule,
                                                 const RuleTriggerEvent& event,
                                                 CancellationToken cancellation,
                                                 RuleInterruptionOutcome interruptionOutcome,
                                                 ItemStatusReport reportItemStatus) const;

private:
    RuleConditionRegistry m_registry;
    const Clock& m_clock;
};

} // namespace mivo
