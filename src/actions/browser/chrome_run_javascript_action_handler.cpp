#include "actions/browser/chrome_run_javascript_action_handler.h"

#include "actions/browser/browser_javascript.h"
#include "actions/browser/chrome_action_errors.h"
#include "actions/browser/chrome_action_support.h"
#include "actions/browser/chrome_run_javascript_script.h"
#include "engine/actions/rule_action_execution_error.h"
#include "engine/actions/rule_numeric_value_resolution.h"
#include "engine/process/rule_action_process_runner.h"
#include "model/catalog/action_keys.h"
#include "platform/bounded_wait.h"
#include "platform/browser_bridge.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace mivo {

using namespace chrome_actions;

namespace {

constexpr qint64 kMinimumTimeout = 1;
constexpr qint64 kMaximumTimeout = 120;

/// What the envelope answered.
struct ChromeJavaScriptResponse {
    QString status;
    std::optional<QString> result;
    std::optional<QString> errorName;
};

std::optional<ChromeJavaScriptResponse> decodeResponse(QString output) {
    if (output.endsWith(u'\n')) {
        output.chop(1);
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(output.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    if (!object.value(QStringLiteral("status")).isString()) {
        return std::nullopt;
    }
    ChromeJavaScriptResponse response{object.value(QStringLiteral("status")).toString(), {}, {}};
    const auto read = [&](const char* key, std::optional<QString>& slot) {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull()) {
            return true;
        }
        if (!value.isString()) {
            return false;
        }
        slot = value.toString();
        return true;
    };
    if (!read("result", response.result) || !read("errorName", response.errorName)) {
        return std::nullopt;
    }
    return response;
}

/// The eight keys every run logs.
struct RunLog {
    qint64 scriptLength = 0;
    qint64 fragmentCount = 0;
    V timeoutSeconds = V::null();
    bool apiCalled = false;
    QString apiReturned = QStringLiteral("not_called");
    V process = V::null();
    V sourceError = V::null();
    QString status;
    V resultLength = V::null();
    V errorName = V::null();

    RuleLoggerDetails details() const {
        return {
            {QStringLiteral("operation"), V::string(latin("chrome_run_javascript"))},
            {QStringLiteral("target"),
             chromeTargetDetails({{QStringLiteral("window"), V::string(latin("front"))},
                                  {QStringLiteral("tab"), V::string(latin("active"))}})},
            {QStringLiteral("request"),
             V::object({{QStringLiteral("scriptLength"), V::integer(scriptLength)},
                        {QStringLiteral("fragmentCount"), V::integer(fragmentCount)},
                        {QStringLiteral("timeoutSeconds"), timeoutSeconds},
                        {QStringLiteral("maximumResultLength"),
                         V::integer(ChromeRunJavaScriptActionHandler::kMaximumResultLength)},
                        {QStringLiteral("activatesApplication"), V::boolean(false)},
                        {QStringLiteral("changesSelection"), V::boolean(false)}})},
            {QStringLiteral("apiCalled"), V::boolean(apiCalled)},
            {QStringLiteral("apiReturned"), V::string(apiReturned)},
            {QStringLiteral("process"), process},
            {QStringLiteral("sourceError"), sourceError},
            {QStringLiteral("verification"), V::object({{QStringLiteral("status"), V::string(status)},
                                                        {QStringLiteral("resultLength"), resultLength},
                                                        {QStringLiteral("javaScriptErrorName"), errorName}})},
        };
    }

    ChromeRunJavaScriptActionError fail(const char* code, const char* verification, QString message) {
        status = latin(verification);
        return ChromeRunJavaScriptActionError(latin(code), details(), std::move(message));
    }
};

/// The browser's extension is not connected: nothing could be sent.
class ChromeExtensionNotConnectedError final : public RuleCodedError {
public:
    ChromeExtensionNotConnectedError()
        : RuleCodedError(QStringLiteral("browser_extension_not_connected"),
                         QStringLiteral("No browser with Mivo's extension is connected.")) {}
};

/// The script's tab, its window or the whole browser (quit, or its extension switched off) went
/// while the script ran.
class ChromeBrowserClosedError final : public RuleCodedError {
public:
    ChromeBrowserClosedError(const char* runCode, QString message)
        : RuleCodedError(QStringLiteral("browser_closed"), std::move(message))
        , runCode(runCode) {}
    /// The run's own code for what went.
    const char* runCode;
};

/// What the bridge answered, as a process's result (exit status 0 and the answer as standard
/// output when the page ran it, 1 when the browser refused), with the browser's reason.
struct BridgeRun {
    RuleActionProcessResult process;
    std::optional<qint64> errorNumber;
    QString errorMessage;
    /// The browser that answered.
    QString browser;
};

/// The envelope run through the bridge. Throws RuleActionProcessTimeout past `timeout`,
/// ChromeExtensionNotConnectedError when nothing could be sent, ChromeBrowserClosedError when
/// the script's tab, window or browser went.
QCoro::Task<BridgeRun> runThroughBridge(BrowserServices browser, QString envelope, Clock::Duration timeout,
                                        CancellationToken token) {
    BrowserScriptRequest request;
    request.browser = BrowserKind::chrome;
    request.operation = BrowserScriptOperation::runJavaScript;
    request.javascript = std::move(envelope);
    auto bounded = co_await awaitBounded<BrowserScriptResult>(browser.bridge.execute(std::move(request)),
                                                              browser.clock, timeout, token);
    if (bounded.end == WaitEnd::Cancelled) {
        throw CancellationError();
    }
    if (bounded.end == WaitEnd::TimedOut) {
        throw RuleActionProcessTimeout();
    }
    const BrowserScriptResult& result = *bounded.value;
    if (!result.apiCalled) {
        throw ChromeExtensionNotConnectedError();
    }
    const QString& name = result.answeredBy;
    if (!result.apiSucceeded && result.errorNumber == kBrowserScriptConnectionLost) {
        throw ChromeBrowserClosedError("chrome_javascript_browser_closed",
                                       (name.isEmpty() ? QStringLiteral("The browser") : name) +
                                           QStringLiteral(" closed before the JavaScript finished."));
    }
    const QString place = name.isEmpty() ? QStringLiteral("The browser") : QStringLiteral("The ") + name;
    if (!result.apiSucceeded && result.errorNumber == kBrowserScriptWindowClosed) {
        throw ChromeBrowserClosedError("chrome_javascript_window_closed",
                                       place +
                                           QStringLiteral(" window closed before the JavaScript finished."));
    }
    if (!result.apiSucceeded && result.errorNumber == kBrowserScriptTabClosed) {
        throw ChromeBrowserClosedError("chrome_javascript_tab_closed",
                                       place + QStringLiteral(" tab closed before the JavaScript finished."));
    }
    BridgeRun run;
    run.browser = name;
    run.errorNumber = result.errorNumber;
    run.errorMessage = result.errorMessage.value_or(QString());
    RuleActionProcessResult& process = run.process;
    process.executablePath = QStringLiteral("BrowserBridge.execute");
    process.terminationReason = QStringLiteral("exit");
    process.terminationStatus = result.apiSucceeded ? 0 : 1;
    if (result.apiSucceeded) {
        process.standardOutput = result.returnedValues.value(0);
        // Held to the same limit as a script's output.
        if (process.standardOutput.size() > ChromeRunJavaScriptActionHandler::kStandardOutputLimit) {
            process.standardOutput.truncate(ChromeRunJavaScriptActionHandler::kStandardOutputLimit);
            process.standardOutputTruncated = true;
        }
    }
    co_return run;
}

/// Why the browser did not run the script, in one sentence naming it.
QString executionFailure(const BridgeRun& run) {
    if (run.errorNumber == kBrowserScriptUserScriptsOff) {
        return QStringLiteral("%1 could not execute the JavaScript: turn on Allow User Scripts for Mivo's "
                              "extension, on its Details page at chrome://extensions.")
            .arg(run.browser);
    }
    QString reason = run.errorMessage.trimmed().left(300);
    if (reason.isEmpty()) {
        return QStringLiteral("%1 could not execute the JavaScript.").arg(run.browser);
    }
    if (!reason.endsWith(u'.')) {
        reason.append(u'.');
    }
    return QStringLiteral("%1 could not execute the JavaScript: %2").arg(run.browser, reason);
}

} // namespace

RuleComponentKey ChromeRunJavaScriptActionHandler::componentKey() const {
    return RuleComponentKey(ActionKeys::chromeRunJavaScript);
}

QCoro::Task<RuleActionExecutionResult>
ChromeRunJavaScriptActionHandler::execute(RuleActionContext context) const {
    const CancellationToken token = context.cancellation;
    token.throwIfCancelled();
    const RuleComponentKey key = componentKey();
    const RuleComponentValue* storedScript = context.configuration.value(QStringLiteral("script"));
    const RuleTextComposition composition = RuleTextComposition::fromComponentValue(
        storedScript != nullptr ? *storedScript : RuleComponentValue());
    if (composition.fragments.empty() ||
        !std::all_of(composition.fragments.begin(), composition.fragments.end(),
                     [](const RuleTextFragment& fragment) { return fragment.isConfigured(); })) {
        throw RuleActionExecutionError::missingRequiredParameter(key, QStringLiteral("script"));
    }
    const RuleComponentValue* storedTimeout = context.configuration.value(QStringLiteral("timeout"));
    if (storedTimeout == nullptr ||
        (storedTimeout->asNumber() == nullptr && storedTimeout->asInteger() == nullptr &&
         storedTimeout->asDictionary() == nullptr)) {
        throw RuleActionExecutionError::missingRequiredParameter(key, QStringLiteral("timeout"));
    }
    QList<RuleResolvedTextFragment> fragments;
    try {
        fragments = co_await resolveTextComposition(composition, context);
    } catch (const RuleTextCompositionResolutionError& error) {
        RuleLoggerDetails details{
            {QStringLiteral("operation"), V::string(latin("chrome_run_javascript"))},
            {QStringLiteral("apiCalled"), V::boolean(false)},
            {QStringLiteral("apiReturned"), V::string(latin("not_called"))},
            {QStringLiteral("request"),
             V::object({{QStringLiteral("resolution"), V::string(latin("script_resolution_failed"))}})},
            {QStringLiteral("sourceError"), RuleLoggerErrorInfo::make(error).logDetails()},
            {QStringLiteral("verification"),
             V::object({{QStringLiteral("status"), V::string(latin("script_resolution_failed"))}})}};
        throw ChromeRunJavaScriptActionError(
            latin("chrome_javascript_resolution_failed"), std::move(details),
            QStringLiteral("The JavaScript could not be composed from its configured values."));
    }
    token.throwIfCancelled();
    RunLog log;
    // The user's test of an empty script reads what the variables hold, not their quoted form.
    if (joinedText(fragments).trimmed().isEmpty()) {
        throw log.fail("chrome_javascript_empty", "script_empty",
                       QStringLiteral("Run JavaScript requires a non-empty script."));
    }
    const QString source = composeJavaScriptSource(fragments);
    log.scriptLength = characterCount(source);
    log.fragmentCount = fragments.size();

    qint64 timeout = 0;
    const QString timeoutMessage =
        QStringLiteral("Run JavaScript requires a timeout between 1 and 120 seconds.");
    try {
        timeout = co_await resolveNumericValue(*storedTimeout, context);
    } catch (const RuleNumericValueResolutionError&) {
        throw log.fail("chrome_javascript_timeout_invalid", "timeout_invalid", timeoutMessage);
    }
    if (timeout < kMinimumTimeout || timeout > kMaximumTimeout) {
        log.timeoutSeconds = V::integer(timeout);
        throw log.fail("chrome_javascript_timeout_invalid", "timeout_invalid", timeoutMessage);
    }
    log.timeoutSeconds = V::number(double(timeout));
    token.throwIfCancelled();

    RuleActionProcessResult process;
    // The page's script goes as the AppleScript's argument, never into its text.
    const QStringList arguments{javaScriptEnvelope(source, kMaximumResultLength)};
    const bool throughBridge = m_browser && m_browser->bridge.runsJavaScript();
    if (throughBridge) {
        co_await requireChromeExtension(*m_browser, latin("chrome_run_javascript"), token);
    }
    // The browser that serves Chrome here, as the sentences name it.
    QString browserName = QStringLiteral("Google Chrome");
    if (throughBridge) {
        if (const QString serving = m_browser->bridge.connection(BrowserKind::chrome).browserName;
            !serving.isEmpty()) {
            browserName = serving;
        }
    }
    BridgeRun bridged;
    try {
        if (throughBridge) {
            bridged = co_await runThroughBridge(*m_browser, arguments.first(), std::chrono::seconds(timeout),
                                                token);
            if (bridged.browser.isEmpty()) {
                bridged.browser = browserName;
            }
            process = bridged.process;
        } else {
            process = co_await m_processes->runAppleScript(chrome_scripts::runJavaScript(), arguments,
                                                           kStandardOutputLimit,
                                                           std::chrono::seconds(timeout), token);
        }
    } catch (const CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        const RuleLoggerErrorInfo info = RuleLoggerErrorInfo::make(error);
        log.sourceError = info.logDetails();
        const bool timedOut = info.stableCode == u"action_process_timeout";
        log.apiCalled = timedOut;
        log.apiReturned = timedOut ? latin("timed_out") : latin("error");
        if (timedOut) {
            throw log.fail("chrome_javascript_timed_out", "execution_not_completed",
                           QStringLiteral("The JavaScript execution timed out after ") +
                               QString::number(double(timeout), 'f', 1) + QStringLiteral(" seconds."));
        }
        if (const auto* closed = dynamic_cast<const ChromeBrowserClosedError*>(&error)) {
            log.apiCalled = true;
            throw log.fail(closed->runCode, "execution_not_completed", closed->message());
        }
        throw log.fail("chrome_javascript_process_failed", "execution_not_completed",
                       browserName + QStringLiteral(" could not start the JavaScript execution."));
    }
    token.throwIfCancelled();
    log.apiCalled = true;
    log.process = process.logDetails();
    const QString unreadable = QStringLiteral("The JavaScript result could not be read.");
    if (process.terminationStatus != 0 || process.terminationReason != u"exit") {
        log.apiReturned = latin("nonzero_exit");
        // Through the bridge the extension says why; the script system says nothing more.
        throw log.fail(
            "chrome_javascript_execution_failed", "javascript_not_executed",
            throughBridge
                ? executionFailure(bridged)
                : QStringLiteral("Google Chrome could not execute the JavaScript. Confirm that Allow "
                                 "JavaScript from Apple Events is enabled and that the script is "
                                 "valid."));
    }
    log.apiReturned = latin("success");
    if (process.standardOutputTruncated || process.standardOutputReadError) {
        throw log.fail("chrome_javascript_result_unavailable", "result_unavailable", unreadable);
    }
    const std::optional<ChromeJavaScriptResponse> response = decodeResponse(process.standardOutput);
    if (!response) {
        throw log.fail("chrome_javascript_result_unavailable", "response_invalid", unreadable);
    }
    if (response->status == u"error") {
        const QString name = response->errorName.value_or(latin("Error")).left(100);
        log.errorName = response->errorName ? V::string(name) : V::null();
        throw log.fail("chrome_javascript_failed", "javascript_threw",
                       QStringLiteral("The JavaScript failed with ") + name + u'.');
    }
    if (response->status == u"result_too_large") {
        throw log.fail("chrome_javascript_result_too_large", "result_too_large",
                       QStringLiteral("The JavaScript result exceeded 1000 characters."));
    }
    if (response->status != u"success") {
        throw log.fail("chrome_javascript_result_unavailable", "response_status_invalid", unreadable);
    }
    const QString result = response->result.value_or(QString());
    log.status = latin("javascript_result_returned");
    log.resultLength = V::integer(characterCount(result));
    co_return RuleActionExecutionResult{
        {{QStringLiteral("action.chrome-run-javascript.result"), RuleComponentValue::string(result)}},
        log.details(),
        RuleActionOutcome::succeeded(reason("chrome_javascript_executed"))};
}

} // namespace mivo
