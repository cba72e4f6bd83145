#pragma once

#include "model/conditions/rule_condition_expression.h"
#include "model/document/rule_node.h"

#include <optional>

namespace mivo {

/// How the execution log describes an evaluated condition: who is tested, how, and against what.
namespace RuleSummary {

struct ConditionContext {
    RuleConditionExpression expression;
    /// The localised subject of the tested variable ("The frontmost application").
    QString subject;
    /// The tested variable's schema; none when the variable no longer resolves.
    std::optional<RuleValueSchema> schema;
    /// The localised phrase of `comparisonOperator` ("Choose a condition option" without one).
    QString operatorTitle;
    /// The stored operator when the variable's schema supports it.
    std::optional<RuleValueOperator> comparisonOperator;

    /// The context of a condition instance in the rule under `root`; none when the instance
    /// holds no readable condition.
    static std::optional<ConditionContext> make(const RuleComponentInstance& condition, const RuleNode* root);
};

/// The expected value the log shows: true or false for the Boolean operators, the operator's
/// phrase for `exists` and `isEmpty`, the operand for the others; none without a supported
/// operator or operand.
std::optional<RuleComponentValue> expectedValue(const RuleComponentInstance& condition, const RuleNode* root);

} // namespace RuleSummary

} // namespace mivo
