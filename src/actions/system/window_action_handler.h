#pragma once

#include "actions/windows/rule_window_action_support.h"
#include "engine/actions/rule_action_handler.h"

#include <memory>

namespace mivo {

/// The window actions: activate, minimise or restore, toggle full screen, move to another
/// screen and close. Reads and checks the configuration, then hands it to the window
/// operations, whose result it returns unchanged.
class WindowActionHandler final : public RuleActionHandler {
public:
    WindowActionHandler(QString componentKey, RuleWindowActionOperation operation,
                        std::shared_ptr<const RuleWindowActionSupport> support);

    RuleComponentKey componentKey() const override { return RuleComponentKey(m_componentKey); }
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

private:
    QString m_componentKey;
    RuleWindowActionOperation m_operation;
    std::shared_ptr<const RuleWindowActionSupport> m_support;
};

} // namespace mivo
