#pragma once

#include "engine/actions/rule_action_handler.h"

namespace mivo {

class Clock;
class Workspace;

/// ActionKeys::fileOpen: one file or folder opened with its default application, a chosen one or
/// an Application Variable. Success is the desktop accepting the request: the default
/// application's process started, or the chosen application answered (bounded at 10 s) with
/// no error. Failures are WorkspaceItemActionError; nothing logs the item's path (a failure
/// about the item names it in its sentence).
class OpenFileOrFolderActionHandler final : public RuleActionHandler {
public:
    OpenFileOrFolderActionHandler(Workspace& workspace, Clock& clock);

    RuleComponentKey componentKey() const override;
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

private:
    Workspace& m_workspace;
    Clock& m_clock;
};

/// ActionKeys::fileReveal: one file or folder shown selected in the file manager, else its folder
/// opened with the desktop's default opener. Issued means one of them took the request; with
/// neither the run fails with "reveal_file_request_failed".
class RevealFileOrFolderActionHandler final : public RuleActionHandler {
public:
    explicit RevealFileOrFolderActionHandler(Workspace& workspace);

    RuleComponentKey componentKey() const override;
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

private:
    Workspace& m_workspace;
};

} // namespace mivo
