#include "actions/scripts/run_shell_script_action_handler.h"

#include "engine/actions/rule_script_source_resolution.h"
#include "engine/actions/rule_text_composition_resolution.h"
#include "engine/process/rule_action_process_runner.h"

#include <chrono>
#include <optional>

namespace mivo {

namespace {

using V = RuleLoggerLoggedValue;

const QString kSucceededOutput = QStringLiteral("action.run-shell-script.succeeded");
const QString kResultOutput = QStringLiteral("action.run-shell-script.result");

/// What the step logs besides the process: the same keys whether or not the script ran.
struct RunSummary {
    qsizetype inputCount = 0;
    const RuleScriptActionRuntimeConfiguration* configuration = nullptr;
    V scriptSource;
    /// None when no process result came back.
    const RuleActionProcessResult* process = nullptr;
};

RuleLoggerDetails logDetailsOf(const RunSummary& run) {
    const RuleActionProcessResult* process = run.process;
    return {
        {QStringLiteral("operation"), V::string(QStringLiteral("run_shell_script"))},
        {QStringLiteral("inputCount"), V::integer(run.inputCount)},
        {QStringLiteral("outputLength"), V::integer(process ? process->standardOutputLength() : 0)},
        {QStringLiteral("errorLength"), V::integer(process ? process->standardErrorLength() : 0)},
        {QStringLiteral("terminationStatus"), process ? V::integer(process->terminationStatus) : V::null()},
        {QStringLiteral("timeoutSeconds"), V::number(run.configuration->timeout)},
        {QStringLiteral("stopsFlowWhenUnsuccessful"),
         V::boolean(run.configuration->stopsFlowWhenUnsuccessful)},
        {QStringLiteral("scriptSource"), run.scriptSource},
        {QStringLiteral("process"), process ? process->logDetails() : V::null()},
    };
}

RuleActionExecutionResult failure(const RunSummary& run, RuleLoggerErrorInfo error) {
    const auto continuation = run.configuration->stopsFlowWhenUnsuccessful
                                  ? RuleActionOutcome::FailureContinuation::stopFlow
                                  : RuleActionOutcome::FailureContinuation::continueExecution;
    return RuleActionExecutionResult{{{kSucceededOutput, RuleComponentValue::boolean(false)},
                                      {kResultOutput, RuleComponentValue::string({})}},
                                     logDetailsOf(run),
                                     RuleActionOutcome::failed({QStringLiteral("shell_script_failed"), {}},
                                                               std::move(error), continuation)};
}

RuleActionExecutionResult success(const RunSummary& run, const QString& output) {
    return RuleActionExecutionResult{
        {{kSucceededOutput, RuleComponentValue::boolean(true)},
         {kResultOutput, RuleComponentValue::string(output)}},
        logDetailsOf(run),
        RuleActionOutcome::succeeded({QStringLiteral("shell_script_succeeded"), {}})};
}

V resolvedSourceDetails(RuleScriptSourceMode mode, qint64 byteCount) {
    return V::object({
        {QStringLiteral("mode"), V::string(rawValue(mode))},
        {QStringLiteral("byteCount"), V::integer(byteCount)},
    });
}

} // namespace

RunShellScriptError RunShellScriptError::nonZeroExit(int status, qint64 standardErrorLength) {
    return RunShellScriptError(Case::nonZeroExit, status, standardErrorLength);
}

RunShellScriptError::RunShellScriptError(Case kind, int status, qint64 standardErrorLength)
    : RuleCodedError(QStringLiteral("shell_script_failed"), QStringLiteral("shell_script_failed"))
    , m_kind(kind)
    , m_status(status)
    , m_standardErrorLength(standardErrorLength) {}

RunShellScriptActionHandler::RunShellScriptActionHandler(std::shared_ptr<RuleActionProcessRunner> runner)
    : m_runner(std::move(runner)) {}

RuleComponentKey RunShellScriptActionHandler::componentKey() const {
    return RuleComponentKey(QStringLiteral("action.run-shell-script"));
}

QCoro::Task<RuleActionExecutionResult> RunShellScriptActionHandler::execute(RuleActionContext context) const {
    context.cancellation.throwIfCancelled();
    const RuleScriptActionRuntimeConfiguration configuration =
        RuleScriptActionRuntimeConfiguration::make(context.configuration, componentKey());
    const CancellationToken cancellation = context.cancellation;

    // Tasks are named before they are awaited: GCC 12 destroys the temporaries made for default
    // arguments inside a co_await expression twice.
    auto resolvingInputs = resolveTextComposition(configuration.inputs, std::move(context));
    const QList<RuleResolvedTextFragment> inputs = co_await std::move(resolvingInputs);
    QStringList arguments;
    for (const RuleResolvedTextFragment& input : inputs) {
        arguments.append(input.text);
    }

    RunSummary run{inputs.size(), &configuration,
                   scriptSourceLogDetails(configuration.source.mode, configuration.source.hasValidMode),
                   nullptr};
    // The script's own failures become the outcome; cancellation and anything unforeseen are
    // thrown on.
    std::optional<RuleLoggerErrorInfo> failed;
    std::optional<RuleActionProcessResult> result;
    try {
        auto resolvingScript =
            resolveScriptSource(configuration.source, RuleScriptFileFormat::shellScript, cancellation);
        const RuleResolvedScriptSource script = co_await std::move(resolvingScript);
        const auto timeout =
            std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(configuration.timeout));
        auto running = m_runner->runShellScript(script.text, arguments, timeout, cancellation);
        result = co_await std::move(running);
        run.scriptSource = resolvedSourceDetails(configuration.source.mode, script.byteCount);
    } catch (const CancellationError&) {
        throw;
    } catch (const RuleCodedError& error) {
        failed = RuleLoggerErrorInfo::make(error);
    }
    if (failed) {
        co_return failure(run, std::move(*failed));
    }

    run.process = &*result;
    if (result->terminationStatus != 0) {
        const RunShellScriptError error =
            RunShellScriptError::nonZeroExit(result->terminationStatus, result->standardErrorLength());
        co_return failure(run, RuleLoggerErrorInfo::make(error));
    }
    co_return success(run, result->standardOutput);
}

} // namespace mivo
