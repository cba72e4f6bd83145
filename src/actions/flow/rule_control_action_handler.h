#pragma once

#include "engine/actions/rule_action_handler.h"

namespace mivo {

class RuleControlCenter;

/// ActionKeys::controlStopRule, ActionKeys::controlEnableRule and ActionKeys::controlDisableRule:
/// one handler type, one instance per operation, each reaching the store and the runtime
/// through the application's one RuleControlCenter. Errors are RuleControlActionError values,
/// and what the store's save threw.
class RuleControlActionHandler final : public RuleActionHandler {
public:
    enum class Operation { stop, enable, disable };

    /// The centre must outlive the handler.
    RuleControlActionHandler(Operation operation, RuleControlCenter& controlCenter);

    RuleComponentKey componentKey() const override;
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

private:
    Operation m_operation;
    RuleControlCenter& m_controlCenter;
};

} // namespace mivo
