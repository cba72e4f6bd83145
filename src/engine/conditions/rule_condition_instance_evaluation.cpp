#include "engine/conditions/rule_condition_instance_evaluation.h"

#include "platform/rule_coded_error.h"

namespace mivo {

QCoro::Task<RuleConditionInstanceOutcome>
evaluateConditionInstance(const RuleConditionRegistry& registry, const RuleComponentInstance& instance,
                          const AutomationRule& rule, const RuleTriggerEvent& event,
                          std::shared_ptr<const RuleActionOutputStore> actionOutputs,
                          CancellationToken cancellation) {
    RuleConditionInstanceOutcome outcome;
    if (cancellation.isCancelled()) {
        outcome.interrupted = true;
        co_return outcome;
    }
    const RuleConditionHandler* handler = registry.handler();
    if (!handler) {
        outcome.details = RuleConditionEvaluationDetails::handlerUnavailable();
        co_return outcome;
    }
    auto expression = handler->conditionExpression(instance, rule);
    if (expression && expression->variable.key != instance.key.rawValue()) {
        expression.reset();
    }
    RuleConditionContext context{rule,        RuleConditionRuntime{instance.id}, std::move(expression),
                                 event,       registry.commonVariableResolver,   std::move(actionOutputs),
                                 cancellation};
    try {
        outcome.details = co_await handler->evaluate(std::move(context));
    } catch (const CancellationError&) {
        outcome.interrupted = true;
    } catch (...) {
        outcome.error = std::current_exception();
    }
    if (outcome.details && cancellation.isCancelled()) {
        outcome.details.reset();
        outcome.interrupted = true;
    }
    co_return outcome;
}

} // namespace mivo
