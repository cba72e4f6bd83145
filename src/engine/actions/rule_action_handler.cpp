#include "engine/actions/rule_action_handler.h"

namespace mivo {

RuleActionOutcome::RuleActionOutcome(Case outcomeCase, RuleLoggerReason reason)
    : m_case(outcomeCase)
    , m_reason(std::move(reason)) {}

RuleActionOutcome RuleActionOutcome::succeeded(RuleLoggerReason reason) {
    return RuleActionOutcome(Case::succeeded, std::move(reason));
}

RuleActionOutcome RuleActionOutcome::failed(RuleLoggerReason reason, std::optional<RuleLoggerErrorInfo> error,
                                            FailureContinuation continuation) {
    RuleActionOutcome outcome(Case::failed, std::move(reason));
    outcome.m_error = std::move(error);
    outcome.m_continuation = continuation;
    return outcome;
}

RuleActionOutcome RuleActionOutcome::stopped(RuleLoggerReason reason, StopScope scope) {
    RuleActionOutcome outcome(Case::stopped, std::move(reason));
    outcome.m_scope = scope;
    return outcome;
}

RuleActionOutcome RuleActionOutcome::cancelled(RuleLoggerReason reason) {
    return RuleActionOutcome(Case::cancelled, std::move(reason));
}

} // namespace mivo
