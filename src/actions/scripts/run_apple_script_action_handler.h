#pragma once

#include "actions/scripts/script_action_body.h"

#include <memory>

namespace mivo {

class RuleActionProcessRunner;

/// An AppleScript that ran and exited with a status other than 0 ("applescript_failed").
class RunAppleScriptError final : public ScriptExitError {
public:
    static RunAppleScriptError nonZeroExit(const RuleActionProcessResult& result);

private:
    explicit RunAppleScriptError(const RuleActionProcessResult& result)
        : ScriptExitError(QStringLiteral("applescript_failed"), result) {}
};

/// ActionKeys::runAppleScript: runs the typed script or an ".applescript" file (read and passed
/// as text) through the script host, the resolved inputs as the arguments of its run handler,
/// within the configured timeout; the twin of the shell-script action.
///
/// Offers "action.run-applescript.succeeded" and "action.run-applescript.result" (at most 1024
/// characters of standard output, untrimmed). Failures are handled as `ScriptActionBody` says.
class RunAppleScriptActionHandler final : public RuleActionHandler {
public:
    static constexpr qint64 kStandardOutputLimit = 1024;

    /// The runner may serve other handlers too; its clock and script host must outlive it.
    explicit RunAppleScriptActionHandler(std::shared_ptr<RuleActionProcessRunner> runner);

    RuleComponentKey componentKey() const override;
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

private:
    ScriptActionBody m_body;
};

} // namespace mivo
