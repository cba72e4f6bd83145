#include "actions/scripts/run_shell_script_action_handler.h"

#include "engine/process/rule_action_process_runner.h"
#include "model/catalog/action_keys.h"

namespace mivo {

RunShellScriptError RunShellScriptError::nonZeroExit(const RuleActionProcessResult& result) {
    return RunShellScriptError(result);
}

RunShellScriptActionHandler::RunShellScriptActionHandler(std::shared_ptr<RuleActionProcessRunner> runner)
    : m_body{
          RuleComponentKey(ActionKeys::runShellScript),
          RuleScriptFileFormat::shellScript,
          [runner](QString script, QStringList arguments, Clock::Duration timeout, CancellationToken token) {
              return runner->runShellScript(std::move(script), std::move(arguments), timeout,
                                            std::move(token));
          },
          [](const RuleActionProcessResult& result, std::source_location location) {
              return RuleLoggerErrorInfo::make(RunShellScriptError::nonZeroExit(result), location);
          },
          QStringLiteral("action.run-shell-script.succeeded"),
          QStringLiteral("action.run-shell-script.result"),
          QStringLiteral("run_shell_script"),
          QStringLiteral("shell_script"),
      } {}

RuleComponentKey RunShellScriptActionHandler::componentKey() const { return m_body.componentKey; }

QCoro::Task<RuleActionExecutionResult> RunShellScriptActionHandler::execute(RuleActionContext context) const {
    return m_body.execute(std::move(context), std::source_location::current());
}

} // namespace mivo
