#include "actions/scripts/run_apple_script_action_handler.h"

#include "engine/process/rule_action_process_runner.h"
#include "model/catalog/action_keys.h"

namespace mivo {

RunAppleScriptError RunAppleScriptError::nonZeroExit(const RuleActionProcessResult& result) {
    return RunAppleScriptError(result);
}

RunAppleScriptActionHandler::RunAppleScriptActionHandler(std::shared_ptr<RuleActionProcessRunner> runner)
    : m_body{
          RuleComponentKey(ActionKeys::runAppleScript),
          RuleScriptFileFormat::appleScript,
          [runner](QString script, QStringList arguments, Clock::Duration timeout, CancellationToken token) {
              return runner->runAppleScript(std::move(script), std::move(arguments), kStandardOutputLimit,
                                            timeout, std::move(token));
          },
          [](const RuleActionProcessResult& result, std::source_location location) {
              return RuleLoggerErrorInfo::make(RunAppleScriptError::nonZeroExit(result), location);
          },
          // The outputs are spelled "run-applescript", unlike the component key.
          QStringLiteral("action.run-applescript.succeeded"),
          QStringLiteral("action.run-applescript.result"),
          QStringLiteral("run_applescript"),
          QStringLiteral("applescript"),
      } {}

RuleComponentKey RunAppleScriptActionHandler::componentKey() const { return m_body.componentKey; }

QCoro::Task<RuleActionExecutionResult> RunAppleScriptActionHandler::execute(RuleActionContext context) const {
    return m_body.execute(std::move(context), std::source_location::current());
}

} // namespace mivo
