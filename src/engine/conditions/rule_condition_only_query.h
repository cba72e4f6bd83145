#pragma once

#include "engine/conditions/rule_condition_handler.h"
#include "model/definitions/rule_variable_definition.h"

#include <QString>
#include <qcoro/qcorotask.h>

namespace mivo {

/// Answers conditions on one variable that has no value to fetch and compare, only a question
/// to put to the system ("is this application running?"). Such variables are marked
/// `conditionOnly` in the catalogue; the variable condition handler hands a condition on one to
/// the query registered under its key, once the definition, the operator and the permissions
/// passed, and refuses the condition when no query serves the key. Main thread.
class RuleConditionOnlyQuery {
public:
    virtual ~RuleConditionOnlyQuery() = default;

    /// The variable answered ("common.running-applications").
    virtual QString variableKey() const = 0;

    /// Answers the condition. `trace` holds the handler's steps so far; the query appends its
    /// own and returns the whole. What it does not answer (another operator, an operand it
    /// cannot use) it refuses with `RuleConditionEvaluationDetails::invalidConditionOnlyQuery`.
    /// Never throws.
    virtual QCoro::Task<RuleConditionEvaluationDetails>
    evaluate(RuleConditionExpression expression, RuleVariableDefinition definition,
             RuleConditionResolutionTrace trace) const = 0;
};

} // namespace mivo
