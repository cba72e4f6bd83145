#pragma once

#include "engine/execution/rule_condition_evaluation.h"
#include "engine/execution/rule_execution_records.h"
#include "engine/records/rule_logger_execution_result.h"
#include "engine/records/rule_logger_item.h"
#include "platform/uuid_key.h"

#include <QSet>

namespace mivo {

/// Evaluates a rule's top-level condition branches (the condition children of its trigger
/// node) before its actions run, and turns evaluation records into the parts of their
/// "condition_evaluated" log entries.
///
/// The branch evaluation is an interface: the engine assembly provides the evaluator; the
/// record operations are shared by it and the executor's condition nodes.
class RuleEvaluator {
public:
    /// The result of one branch.
    struct BranchEvaluation {
        /// The branch's position among the root's condition children, from 0.
        int index = 0;
        QUuid nodeID{};
        /// The records of the conditions evaluated in this branch, in evaluation order.
        std::vector<RuleConditionEvaluation> conditions{};
        bool passed = false;
    };

    struct BranchesResult {
        /// Whether the rule goes on to its actions.
        bool shouldRun = true;
        /// Every record of every branch, branches in index order.
        std::vector<RuleConditionEvaluation> conditions{};
        /// The node of every branch that passed.
        UuidSet passedConditionNodeIDs{};
    };

    /// Reports an item's live status; may be called from several branches at once.
    using ItemStatusReport = std::function<QCoro::Task<void>(RuleExecutionItemID, RuleExecutionItemStatus)>;

    virtual ~RuleEvaluator() = default;

    /// Evaluates every condition child of the rule's root node, branches concurrently, each
    /// branch's instances in order under its match mode, reporting each instance's status
    /// (running, then its final status) through `reportItemStatus`. A cancelled run's
    /// interrupted condition is reported with the status its `interruptionOutcome` implies and
    /// gets no record. Never fails. `rule` and `event` are read (and copied where the branches
    /// need them) before the task first waits, so they need not outlive the call: a rule without
    /// condition branches costs no copy.
    virtual QCoro::Task<BranchesResult> evaluateBranches(const AutomationRule& rule,
                                                         const RuleTriggerEvent& event,
                                                         CancellationToken cancellation,
                                                         RuleInterruptionOutcome interruptionOutcome,
                                                         ItemStatusReport reportItemStatus) const = 0;

    /// The instance `evaluation` describes in `rule`; none when its node or instance is gone.
    static std::optional<RuleComponentInstance> conditionNode(const RuleConditionEvaluation& evaluation,
                                                              const AutomationRule& rule);
    /// The details of the evaluation's log entry: the compared values (plain only where the
    /// variable offers fixed choices, else redacted), the explanation of the observed value, the
    /// error and, for a condition that did not pass, the items it left unreached.
    static RuleLoggerDetails conditionDetails(const RuleConditionEvaluation& evaluation,
                                              const AutomationRule* rule,
                                              const RuleExecutionItemStatusMap& itemStatuses,
                                              const RuleComponentCatalog& catalog, const QDateTime& now);
    /// The error information of a failed evaluation with "operation", "source" and "request".
    static std::optional<RuleLoggerErrorInfo> evaluateCondition(const RuleConditionEvaluation& evaluation);
    /// The entry's result: finished with "condition_passed", "condition_not_met" or, with an
    /// error, failed with "condition_evaluation_failed".
    static RuleLoggerExecutionResult conditionLogResult(const RuleConditionEvaluation& evaluation);
    /// The item of the evaluation's "condition_evaluated" entry: the condition titled by its
    /// variable and summarised by its sentence, with `conditionDetails` and its "itemStatus".
    static RuleLoggerItem conditionLogItem(const RuleConditionEvaluation& evaluation,
                                           const AutomationRule& rule,
                                           const RuleExecutionItemStatusMap& itemStatuses,
                                           const RuleComponentCatalog& catalog, const QDateTime& now);
    /// The not-reached items below a condition that did not pass; none when there are none.
    static std::optional<RuleLoggerLoggedValue> skippedItems(const RuleConditionEvaluation& evaluation,
                                                             const AutomationRule& rule,
                                                             const RuleExecutionItemStatusMap& itemStatuses,
                                                             const RuleComponentCatalog& catalog,
                                                             const QDateTime& now);
};

} // namespace mivo
