#pragma once

#include "actions/scripts/script_action_body.h"

#include <memory>

namespace mivo {

class RuleActionProcessRunner;

/// A shell script that ran and exited with a status other than 0 ("shell_script_failed").
class RunShellScriptError final : public ScriptExitError {
public:
    static RunShellScriptError nonZeroExit(const RuleActionProcessResult& result);

private:
    explicit RunShellScriptError(const RuleActionProcessResult& result)
        : ScriptExitError(QStringLiteral("shell_script_failed"), result) {}
};

/// ActionKeys::runShellScript: runs the typed script or a ".sh" file with "/bin/sh -c", the
/// resolved inputs as its positional parameters ("mivo" is $0), within the configured timeout.
/// A script of any length the rules file or the script file holds runs; an input longer than
/// one argument can be fails the step with a sentence that names it
/// (`RuleActionProcessRunner::runShellScript`).
///
/// Offers whether the script exited 0 and, then, its standard output (at most 1024
/// characters, untrimmed). Failures are handled as `ScriptActionBody` says. Cancellation ends
/// the script's whole process group.
class RunShellScriptActionHandler final : public RuleActionHandler {
public:
    /// The runner may serve other handlers too; its clock and script host must outlive it.
    explicit RunShellScriptActionHandler(std::shared_ptr<RuleActionProcessRunner> runner);

    RuleComponentKey componentKey() const override;
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

private:
    ScriptActionBody m_body;
};

} // namespace mivo
