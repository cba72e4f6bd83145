#pragma once

#include "engine/actions/rule_action_handler.h"

namespace mivo {

class Clock;
class Workspace;

/// ActionKeys::webOpenURL: a URL of any scheme handed to its default application or to a chosen
/// one. Success is the desktop accepting the request; logs describe the URL (scheme, length,
/// whether it has a host, query and fragment), never its text. Failures are
/// WorkspaceItemActionError.
class OpenURLActionHandler final : public RuleActionHandler {
public:
    OpenURLActionHandler(Workspace& workspace, Clock& clock);

    RuleComponentKey componentKey() const override;
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

private:
    Workspace& m_workspace;
    Clock& m_clock;
};

} // namespace mivo
