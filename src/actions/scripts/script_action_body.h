#pragma once

#include "engine/actions/rule_action_handler.h"
#include "engine/process/rule_action_process_result.h"
#include "model/configurations/rule_script_source_configuration.h"
#include "platform/clock.h"
#include "platform/rule_coded_error.h"

#include <QStringList>
#include <functional>

namespace mivo {

/// A script that ran and exited with a status other than 0. Each script action has its own
/// type and code; the sentence is the code.
class ScriptExitError : public RuleCodedError {
public:
    enum class Case { nonZeroExit };

    Case kind() const noexcept { return Case::nonZeroExit; }
    int status() const noexcept { return m_status; }
    /// Characters of error output the run kept.
    qint64 standardErrorLength() const noexcept { return m_standardErrorLength; }

protected:
    ScriptExitError(const QString& code, int status, qint64 standardErrorLength)
        : RuleCodedError(code, code)
        , m_status(status)
        , m_standardErrorLength(standardErrorLength) {}

private:
    int m_status;
    qint64 m_standardErrorLength;
};

/// What one script action runs: the script text with the resolved inputs as its arguments,
/// bounded by the timeout and the run's cancellation.
using ScriptActionRun = std::function<QCoro::Task<RuleActionProcessResult>(
    QString script, QStringList arguments, Clock::Duration timeout, CancellationToken token)>;

/// The one execution of the script actions (shell script, AppleScript): read the configuration,
/// resolve the inputs and the script, run it, and turn what happened into the outputs, the log
/// details and the outcome.
///
/// Everything that goes wrong with the script itself (no usable source, no runner, the timeout,
/// a non-zero exit) is a failed outcome whose continuation follows "stopsFlowWhenUnsuccessful";
/// only an unreadable configuration, an input that cannot be resolved and cancellation are
/// thrown.
struct ScriptActionBody {
    RuleComponentKey componentKey;
    RuleScriptFileFormat format;
    ScriptActionRun run;
    /// The error of a non-zero exit: status and characters of error output.
    std::function<RuleLoggerErrorInfo(int status, qint64 standardErrorLength)> nonZeroExit;
    /// "action.run-shell-script.succeeded", "action.run-shell-script.result".
    QString succeededOutput;
    QString resultOutput;
    /// The "operation" log detail ("run_shell_script").
    QString operation;
    /// The reason words: "<word>_succeeded", "<word>_failed".
    QString reasonWord;

    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const;
};

} // namespace mivo
