#pragma once

#include "engine/conditions/rule_condition_handler.h"
#include "engine/conditions/rule_condition_only_query.h"
#include "model/catalog/rule_component_catalog.h"
#include "model/schema/rule_value_schema.h"
#include "shared/rule_system_permission_requirement.h"

#include <QList>
#include <functional>
#include <memory>
#include <vector>

namespace mivo {

class Clock;

/// How a comparison came out. A regular expression that ran into its match limit counts as
/// no match; the flag lets the trace say so.
struct RuleValueComparison {
    bool passed = false;
    bool regexMatchLimitReached = false;

    friend bool operator==(const RuleValueComparison&, const RuleValueComparison&) = default;
};

/// Evaluates a condition instance as a comparison of one variable with an operand: finds the
/// variable's definition and producer, checks the operator and the permissions the variable
/// needs, reads the value from the trigger's payload, an earlier action's output or the common
/// variables, checks the value's and the operand's types and compares. Variables that exist only
/// as queries are handed to their `RuleConditionOnlyQuery`.
///
/// Holds no changing state; every evaluation is independent. Main thread.
class RuleVariableConditionHandler final : public RuleConditionHandler {
public:
    using Requirements = QList<RuleSystemPermissionRequirement>;
    /// The current state of each requirement, in the order asked (the permission cache's
    /// `current`).
    using PermissionStates = std::function<QList<RuleSystemPermissionState>(const Requirements&)>;
    using ConditionOnlyQueries = std::vector<std::shared_ptr<const RuleConditionOnlyQuery>>;

    /// `catalog` computes trigger subscription keys; `clock` (which must outlive the handler)
    /// gives the moment for default operands and common variables. Without `permissionStates`
    /// every requirement counts as still being checked.
    RuleVariableConditionHandler(RuleComponentCatalog catalog, const Clock& clock,
                                 PermissionStates permissionStates,
                                 ConditionOnlyQueries conditionOnlyQueries = {});

    std::optional<RuleConditionExpression> conditionExpression(const RuleComponentInstance& instance,
                                                               const AutomationRule& rule) const override;
    QCoro::Task<RuleConditionEvaluationDetails> evaluate(RuleConditionContext context) const override;

    /// Whether `value` passes `comparisonOperator` against `operand` under the variable's
    /// schema (only its value type and display matter). Total over every pair of kinds; reads
    /// the current locale and time zone at every call.
    static RuleValueComparison compare(const RuleComponentValue& value, RuleValueOperator comparisonOperator,
                                       const std::optional<RuleComponentValue>& operand,
                                       const RuleValueSchema& schema);

private:
    QCoro::Task<RuleConditionEvaluationDetails>
    evaluateConditionOnlyQuery(const RuleConditionExpression& expression,
                               const RuleVariableDefinition& definition,
                               RuleConditionResolutionTrace trace) const;

    RuleComponentCatalog m_catalog;
    const Clock& m_clock;
    PermissionStates m_permissionStates;
    ConditionOnlyQueries m_conditionOnlyQueries;
};

} // namespace mivo
