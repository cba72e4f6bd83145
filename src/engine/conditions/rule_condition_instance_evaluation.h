#pragma once

#include "engine/conditions/rule_condition_handler.h"

#include <exception>

namespace mivo {

/// What asking the registry's handler about one condition instance came to: exactly one of
/// details, an error or an interruption.
struct RuleConditionInstanceOutcome {
    /// The handler's details; the handler-unavailable details when the registry has none.
    std::optional<RuleConditionEvaluationDetails> details;
    /// What the handler threw, a cancellation aside.
    std::exception_ptr error;
    /// The token fired before the handler was asked or while it worked (also when it ended with
    /// CancellationError); whatever it answered is dropped.
    bool interrupted = false;
};

/// Evaluates `instance` of `rule` through the registry's handler, with the expression the
/// handler builds for it (kept only when it names the instance's own variable) and a context of
/// the run's event and outputs. Never throws. `registry`, `instance`, `rule` and `event` must
/// outlive the call.
QCoro::Task<RuleConditionInstanceOutcome>
evaluateConditionInstance(const RuleConditionRegistry& registry, const RuleComponentInstance& instance,
                          const AutomationRule& rule, const RuleTriggerEvent& event,
                          std::shared_ptr<const RuleActionOutputStore> actionOutputs,
                          CancellationToken cancellation);

} // namespace mivo
