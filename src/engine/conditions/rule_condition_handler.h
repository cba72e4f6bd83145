#pragma once

#include "engine/actions/rule_action_output_store.h"
#include "engine/actions/rule_common_variable_resolver.h"
#include "engine/records/rule_logger_logged_value.h"
#include "engine/triggers/rule_trigger_event.h"
#include "model/conditions/rule_condition_expression.h"
#include "model/document/automation_rule.h"
#include "platform/cancellation_token.h"

#include <QString>
#include <QUuid>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace mivo {

/// Which condition instance is being evaluated; it is found in the rule's tree by `id`.
struct RuleConditionRuntime {
    QUuid id;
    friend bool operator==(const RuleConditionRuntime&, const RuleConditionRuntime&) = default;
};

/// Everything one evaluation sees. A plain value, built by the caller for each evaluation.
struct RuleConditionContext {
    /// The rule as the run sees it; its tree is searched for the variable's producer.
    AutomationRule rule{};
    RuleConditionRuntime condition{};
    /// The instance's expression; absent when none could be built from its configuration.
    std::optional<RuleConditionExpression> expression{};
    /// The event that started the run.
    RuleTriggerEvent event{};
    RuleCommonVariableResolver commonVariableResolver{};
    /// The run's outputs so far. The top-level condition phase runs before any action and
    /// passes none, so action outputs have no value there.
    std::shared_ptr<const RuleActionOutputStore> actionOutputs{};
    /// Fires when the run is stopped or cancelled; a handler that waits ends with
    /// CancellationError.
    CancellationToken cancellation{};
};

/// The steps an evaluation took, in order; every element is an object with at least "step"
/// and "status". The execution log shows it as it stands.
using RuleConditionResolutionTrace = RuleLoggerLoggedValue::Array;

/// The result of one evaluation. An evaluation never throws: every problem is a failure
/// reason here.
struct RuleConditionEvaluationDetails {
    bool passed = false;
    /// The variable's value once one was found.
    std::optional<RuleComponentValue> actualValue;
    /// A snake_case reason whenever `passed` is false.
    std::optional<QString> failureReason;
    /// The reference's producer node as stored.
    std::optional<QUuid> producerNodeID;
    /// The component key of the producing instance, set once a value was found.
    std::optional<RuleComponentKey> producerKey;
    RuleConditionResolutionTrace resolutionTrace;

    /// The refusal of a condition-only variable used in a way its query does not answer: the
    /// trace gets {"step": "evaluateConditionOnlyQuery", "status": "invalid"}.
    static RuleConditionEvaluationDetails invalidConditionOnlyQuery(RuleConditionResolutionTrace trace);
    /// No handler is registered: not passed, "condition_handler_unavailable".
    static RuleConditionEvaluationDetails handlerUnavailable();
    /// The handler failed with an error: not passed, "condition_handler_failed".
    static RuleConditionEvaluationDetails handlerFailed();

    friend bool operator==(const RuleConditionEvaluationDetails&,
                           const RuleConditionEvaluationDetails&) = default;
};

/// The code that evaluates condition instances. Main thread.
class RuleConditionHandler {
public:
    virtual ~RuleConditionHandler() = default;

    /// The expression of a condition instance of `rule`, with the configured operator and
    /// operand completed from the variable's schema; none when it cannot be built.
    virtual std::optional<RuleConditionExpression> conditionExpression(const RuleComponentInstance& instance,
                                                                       const AutomationRule& rule) const = 0;
    /// Evaluates one condition. Never throws, except CancellationError when the context's
    /// token fires during a wait.
    virtual QCoro::Task<RuleConditionEvaluationDetails> evaluate(RuleConditionContext context) const = 0;
};

/// What the rule evaluator and the executor evaluate conditions with. The engine holds exactly
/// one handler; an empty list means conditions cannot be evaluated at all.
struct RuleConditionRegistry {
    std::vector<std::shared_ptr<const RuleConditionHandler>> handlers;
    /// Copied into every context the callers build.
    RuleCommonVariableResolver commonVariableResolver;

    /// The handler to evaluate with, or nullptr when there is none.
    const RuleConditionHandler* handler() const {
        return handlers.empty() ? nullptr : handlers.front().get();
    }
};

} // namespace mivo
