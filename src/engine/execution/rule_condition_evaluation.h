#pragma once

#include "engine/conditions/rule_condition_handler.h"
#include "engine/records/rule_logger_error_info.h"
#include "engine/status/rule_execution_item_status_snapshot.h"

#include <QDateTime>
#include <exception>

namespace mivo {

class RuleComponentCatalog;

/// The record of one evaluated condition instance: what was compared, what was observed,
/// whether it passed, why not and how long it took. Shared by the rule's top-level conditions
/// and the condition nodes met during a run.
struct RuleConditionEvaluation {
    QUuid nodeID{};
    QString nodeTitle{};
    QUuid instanceID{};
    /// The instance's place in its node, from 1, placeholders counted.
    qint64 index = 1;
    QString variableKey{};
    QString variableTitle{};
    /// "common", "trigger" or "action".
    std::optional<QString> variableSource{};
    /// The operator's raw value.
    std::optional<QString> comparisonOperator{};
    std::optional<RuleComponentValue> operand{};
    std::optional<RuleComponentValue> actualValue{};
    bool passed = false;
    std::optional<QString> failureReason{};
    std::optional<RuleLoggerErrorInfo> error{};
    std::optional<QUuid> producerNodeID{};
    std::optional<QString> producerKey{};
    std::vector<RuleLoggerLoggedValue> resolutionTrace{};
    std::optional<qint64> durationMilliseconds{};

    /// The record of `instance` in `node` of `rule` from a handler's `details`, with the error
    /// that ended the evaluation (null for none) and its duration. Never fails.
    static RuleConditionEvaluation make(const RuleNode& node, const RuleComponentInstance& instance,
                                        qint64 index, const AutomationRule& rule,
                                        const RuleConditionEvaluationDetails& details,
                                        std::exception_ptr error = nullptr,
                                        std::optional<qint64> durationMilliseconds = std::nullopt);
};

/// The display title of a condition instance's variable: the localised title of its resolved
/// definition, else the variable's key (the instance's key without a readable condition).
QString conditionVariableTitle(const RuleComponentInstance& instance, const RuleNode* root);

} // namespace mivo
