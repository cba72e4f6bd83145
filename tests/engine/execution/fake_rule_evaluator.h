#pragma once

#include "engine/execution/rule_evaluator.h"

#include <QSet>

namespace mivo::test {

/// Stands in for the condition evaluator: every instance in `passing` passes, every other one
/// does not; branches one after another, each instance reported running and then final.
class FakeRuleEvaluator final : public RuleEvaluator {
public:
    UuidSet passing;

    QCoro::Task<BranchesResult> evaluateBranches(const AutomationRule& callerRule, const RuleTriggerEvent&,
                                                 CancellationToken, RuleInterruptionOutcome,
                                                 ItemStatusReport report) const override {
        // Copied before the first wait, as the caller's rule need not outlive the call.
        const AutomationRule rule = callerRule;
        BranchesResult result;
        bool hasActions = false;
        for (const RuleNode& branch : rule.ruleData.children) {
            hasActions = hasActions || branch.kind == RuleNodeKind::action;
            if (branch.kind != RuleNodeKind::condition) {
                continue;
            }
            const bool any = branch.conditionMatchMode == RuleConditionMatchMode::or_;
            bool passed = !any;
            for (size_t offset = 0; offset < branch.instances.size(); ++offset) {
                const RuleComponentInstance& instance = branch.instances[offset];
                if (instance.key.isUnselected()) {
                    continue;
                }
                const RuleExecutionItemID item{branch.id, instance.id};
                co_await report(item, RuleExecutionItemStatus::running);
                RuleConditionEvaluationDetails details;
                details.passed = passing.contains(instance.id);
                co_await report(item, details.passed ? RuleExecutionItemStatus::succeeded
                                                     : RuleExecutionItemStatus::skipped);
                result.conditions.push_back(RuleConditionEvaluation::make(
                    branch, instance, qint64(offset) + 1, rule, details, nullptr, 0));
                if (details.passed == any) {
                    passed = any;
                    break;
                }
            }
            if (passed) {
                result.passedConditionNodeIDs.insert(branch.id);
            }
        }
        result.shouldRun = hasActions || !result.passedConditionNodeIDs.isEmpty();
        co_return result;
    }
};

} // namespace mivo::test
