#pragma once

#include "engine/actions/rule_action_handler.h"

namespace mivo {

/// ActionKeys::variableSetCustom: stores one typed value (text, number, Boolean, date, time,
/// application or image path) as the instance's own output, keyed by its id, for the later
/// steps of the run. Every malformed configuration is a missing "value".
class SetCustomVariableActionHandler final : public RuleActionHandler {
public:
    RuleComponentKey componentKey() const override;
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;
};

} // namespace mivo
