#include "actions/scripts/script_action_body.h"

#include "engine/actions/rule_script_source_resolution.h"
#include "engine/actions/rule_text_composition_resolution.h"

#include <chrono>
#include <optional>

namespace mivo {

namespace {

using V = RuleLoggerLoggedValue;

/// What the step logs besides the process: the same keys whether or not the script ran.
struct RunSummary {
    const ScriptActionBody* body = nullptr;
    qsizetype inputCount = 0;
    const RuleScriptActionRuntimeConfiguration* configuration = nullptr;
    V scriptSource;
    /// None when no process result came back.
    const RuleActionProcessResult* process = nullptr;
};

RuleLoggerDetails logDetailsOf(const RunSummary& run) {
    const RuleActionProcessResult* process = run.process;
    return {
        {QStringLiteral("operation"), V::string(run.body->operation)},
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
    return RuleActionExecutionResult{
        {{run.body->succeededOutput, RuleComponentValue::boolean(false)},
         {run.body->resultOutput, RuleComponentValue::string({})}},
        logDetailsOf(run),
        RuleActionOutcome::failed({run.body->reasonWord + QStringLiteral("_failed"), {}}, std::move(error),
                                  continuation)};
}

RuleActionExecutionResult success(const RunSummary& run, const QString& output) {
    return RuleActionExecutionResult{
        {{run.body->succeededOutput, RuleComponentValue::boolean(true)},
         {run.body->resultOutput, RuleComponentValue::string(output)}},
        logDetailsOf(run),
        RuleActionOutcome::succeeded({run.body->reasonWord + QStringLiteral("_succeeded"), {}})};
}

V resolvedSourceDetails(RuleScriptSourceMode mode, qint64 byteCount) {
    return V::object({
        {QStringLiteral("mode"), V::string(rawValue(mode))},
        {QStringLiteral("byteCount"), V::integer(byteCount)},
    });
}

QString exitSentence(const RuleActionProcessResult& result) {
    const QString sentence =
        result.terminationReason == u"uncaughtSignal"
            ? QStringLiteral("The script was ended by signal %1").arg(result.terminationStatus)
            : QStringLiteral("The script exited with status %1").arg(result.terminationStatus);
    QString said = result.standardError.simplified();
    if (said.isEmpty()) {
        return sentence + u'.';
    }
    if (said.size() > ScriptExitError::kShownStandardErrorLength) {
        qsizetype cut = ScriptExitError::kShownStandardErrorLength;
        if (said.at(cut - 1).isHighSurrogate()) {
            --cut;
        }
        said = said.left(cut) + QStringLiteral("…");
    }
    return sentence + QStringLiteral(": ") + said;
}

} // namespace

ScriptExitError::ScriptExitError(const QString& code, const RuleActionProcessResult& result)
    : RuleCodedError(code, exitSentence(result))
    , m_status(result.terminationStatus)
    , m_standardErrorLength(result.standardErrorLength()) {}

QCoro::Task<RuleActionExecutionResult> ScriptActionBody::execute(RuleActionContext context,
                                                                 std::source_location handlerLocation) const {
    context.cancellation.throwIfCancelled();
    const RuleScriptActionRuntimeConfiguration configuration =
        RuleScriptActionRuntimeConfiguration::make(context.configuration, componentKey);
    const CancellationToken cancellation = context.cancellation;

    // Tasks are named before they are awaited: GCC 12 destroys the temporaries made for default
    // arguments inside a co_await expression twice.
    auto resolvingInputs = resolveTextComposition(configuration.inputs, std::move(context));
    const QList<RuleResolvedTextFragment> inputs = co_await std::move(resolvingInputs);
    QStringList arguments;
    for (const RuleResolvedTextFragment& input : inputs) {
        arguments.append(input.text);
    }

    RunSummary run{this, inputs.size(), &configuration,
                   scriptSourceLogDetails(configuration.source.mode, configuration.source.hasValidMode),
                   nullptr};
    // The script's own failures become the outcome; cancellation and anything unforeseen are
    // thrown on.
    std::optional<RuleLoggerErrorInfo> failed;
    std::optional<RuleActionProcessResult> result;
    try {
        auto resolvingScript = resolveScriptSource(configuration.source, format, cancellation);
        const RuleResolvedScriptSource script = co_await std::move(resolvingScript);
        const auto timeout =
            std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(configuration.timeout));
        auto running = this->run(script.text, arguments, timeout, cancellation);
        result = co_await std::move(running);
        run.scriptSource = resolvedSourceDetails(configuration.source.mode, script.byteCount);
    } catch (const CancellationError&) {
        throw;
    } catch (const RuleCodedError& error) {
        failed = RuleLoggerErrorInfo::make(error, handlerLocation);
    }
    if (failed) {
        co_return failure(run, std::move(*failed));
    }

    run.process = &*result;
    if (result->terminationStatus != 0) {
        co_return failure(run, nonZeroExit(*result, handlerLocation));
    }
    co_return success(run, result->standardOutput);
}

} // namespace mivo
