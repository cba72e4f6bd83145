#include "actions/scripts/run_shell_script_action_handler.h"

#include "engine/process/rule_action_process_runner.h"
#include "model/catalog/action_keys.h"

namespace mivo {

RunShellScriptError RunShellScriptError::nonZeroExit(int status, qint64 standardErrorLength) {
    return RunShellScriptError(status, standardErrorLength);
}

RunShellScriptActionHandler::RunShellScriptActionHandler(std::shared_ptr<RuleActionProcessRunner> runner)
    : m_body{
          RuleComponentKey(ActionKeys::runShellScript),
          RuleScriptFileFormat::shellScript,
          [runner](QString script, QStringList arguments, Clock::Duration timeout, CancellationToken token) {
              return runner->runShellScript(std::move(script), std::move(arguments), timeout,
                                            std::move(token));
          },
          [](int status, qint64 standardErrorLength) {
              return RuleLoggerErrorInfo::make(RunShellScriptError::nonZeroExit(status, standardErrorLength));
          },
          QStringLiteral("action.run-shell-script.succeeded"),
          QStringLiteral("action.run-shell-script.result"),
          QStringLiteral("run_shell_script"),
          QStringLiteral("shell_script"),
      } {}

RuleComponentKey RunShellScriptActionHandler::componentKey() const { return m_body.componentKey; }

QCoro::Task<RuleActionExecutionResult> RunShellScriptActionHandler::execute(RuleActionContext context) const {
    return m_body.execute(std::move(context));
}

} // namespace mivo
