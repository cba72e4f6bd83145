#pragma once

#include "engine/actions/rule_action_handler.h"
#include "platform/rule_coded_error.h"

#include <memory>

namespace mivo {

class RuleActionProcessRunner;

/// A shell script that ran and exited with a status other than 0 ("shell_script_failed").
class RunShellScriptError final : public RuleCodedError {
public:
    enum class Case { nonZeroExit };

    static RunShellScriptError nonZeroExit(int status, qint64 standardErrorLength);

    Case kind() const noexcept { return m_kind; }
    int status() const noexcept { return m_status; }
    /// Characters of error output the run kept.
    qint64 standardErrorLength() const noexcept { return m_standardErrorLength; }

private:
    RunShellScriptError(Case kind, int status, qint64 standardErrorLength);

    Case m_kind;
    int m_status;
    qint64 m_standardErrorLength;
};

/// "action.run-shell-script": runs the typed script or a ".sh" file with "/bin/sh -c", the
/// resolved inputs as its positional parameters ("mivo" is $0), within the configured timeout.
///
/// Offers whether the script exited 0 and, then, its standard output (at most 1024
/// characters, untrimmed). Everything that goes wrong with the script itself (no usable source,
/// no shell, the timeout, a non-zero exit) is a failed outcome whose continuation follows
/// "stopsFlowWhenUnsuccessful"; only an unreadable configuration, an input that cannot be
/// resolved and cancellation are thrown. Cancellation ends the script's whole process group.
class RunShellScriptActionHandler final : public RuleActionHandler {
public:
    /// The runner may serve other handlers too; its clock and script host must outlive it.
    explicit RunShellScriptActionHandler(std::shared_ptr<RuleActionProcessRunner> runner);

    RuleComponentKey componentKey() const override;
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

private:
    std::shared_ptr<RuleActionProcessRunner> m_runner;
};

} // namespace mivo
