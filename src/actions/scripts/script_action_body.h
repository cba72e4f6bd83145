#pragma once

#include "engine/actions/rule_action_handler.h"
#include "engine/process/rule_action_process_result.h"
#include "model/configurations/rule_script_source_configuration.h"
#include "platform/clock.h"
#include "platform/rule_coded_error.h"

#include <QStringList>
#include <functional>
#include <source_location>

namespace mivo {

/// A script that ran and exited with a status other than 0. Each script action has its own
/// type and code; the sentence names the exit status (or the signal that ended the script) and
/// what the script wrote to its error output (whitespace collapsed, at most
/// `kShownStandardErrorLength` characters of it), as in "The script exited with status 3:
/// cannot reach the backup disk".
class ScriptExitError : public RuleCodedError {
public:
    enum class Case { nonZeroExit };
    static constexpr qsizetype kShownStandardErrorLength = 200;

    Case kind() const noexcept { return Case::nonZeroExit; }
    int status() const noexcept { return m_status; }
    /// Characters of error output the run kept.
    qint64 standardErrorLength() const noexcept { return m_standardErrorLength; }

protected:
    /// The exit that `result` records.
    ScriptExitError(const QString& code, const RuleActionProcessResult& result);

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
    /// The error of the non-zero exit that `result` records, described at `location`.
    std::function<RuleLoggerErrorInfo(const RuleActionProcessResult& result, std::source_location location)>
        nonZeroExit;
    /// "action.run-shell-script.succeeded", "action.run-shell-script.result".
    QString succeededOutput;
    QString resultOutput;
    /// The "operation" log detail ("run_shell_script").
    QString operation;
    /// The reason words: "<word>_succeeded", "<word>_failed".
    QString reasonWord;

    /// Errors are described at `handlerLocation`: the handler's own `execute`.
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context,
                                                   std::source_location handlerLocation) const;
};

} // namespace mivo
