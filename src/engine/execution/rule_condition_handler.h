#pragma once

#include "engine/actions/rule_action_output_store.h"
#include "engine/actions/rule_common_variable_resolver.h"
#include "engine/records/rule_logger_logged_value.h"
#include "engine/triggers/rule_trigger_event.h"
#include "model/conditions/rule_condition_expression.h"
#include "model/document/automation_rule.h"
#include "platform/cancellation_token.h"

#include <QList>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace mivo {

/// What one condition check found. Problems of the condition itself (an unknown variable, a
/// missing producer) come back here with `passed` false and a snake_case `failureReason`.
struct RuleConditionEvaluationDetails {
    bool passed = false;
    std::optional<RuleComponentValue> actualValue{};
    std::optional<QString> failureReason{};
    std::optional<QUuid> producerNodeID{};
    std::optional<QString> producerKey{};
    /// The steps taken to resolve the variable: objects with "step", "status" and more.
    std::vector<RuleLoggerLoggedValue> resolutionTrace{};

    /// No handler is registered: not passed, "condition_handler_unavailable".
    static RuleConditionEvaluationDetails handlerUnavailable();
    /// The handler failed with an error: not passed, "condition_handler_failed".
    static RuleConditionEvaluationDetails handlerFailed();

    friend bool operator==(const RuleConditionEvaluationDetails&,
                           const RuleConditionEvaluationDetails&) = default;
};

/// The condition instance being checked.
struct RuleConditionRuntime {
    QUuid id;
};

/// Everything one condition check sees.
struct RuleConditionContext {
    AutomationRule rule{};
    RuleConditionRuntime condition{};
    /// The condition to check; none when the instance holds no usable one.
    std::optional<RuleConditionExpression> expression{};
    RuleTriggerEvent event{};
    RuleCommonVariableResolver commonVariableResolver{};
    /// The outputs of the actions before the condition; none for a rule's top-level conditions.
    std::shared_ptr<RuleActionOutputStore> actionOutputs{};
    /// Fires when the run is stopped or cancelled; the check then ends with CancellationError.
    CancellationToken cancellation{};
};

/// The code that checks condition instances.
class RuleConditionHandler {
public:
    virtual ~RuleConditionHandler() = default;
    /// The condition stored in `instance`; none when it has no usable variable.
    virtual std::optional<RuleConditionExpression>
    conditionExpression(const RuleComponentInstance& instance, const AutomationRule& rule,
                        const RuleCommonVariableResolver& resolver) const = 0;
    /// Checks one condition. Throws only for the unexpected, and CancellationError when the
    /// context's token fires.
    virtual QCoro::Task<RuleConditionEvaluationDetails> evaluate(RuleConditionContext context) const = 0;
};

/// The registered condition handlers; an empty list means no condition can be checked.
struct RuleConditionRegistry {
    QList<std::shared_ptr<const RuleConditionHandler>> handlers{};
    RuleCommonVariableResolver commonVariableResolver{};
};

} // namespace mivo
