#include "actions/browser/chrome_window_action_handlers.h"

#include "actions/browser/chrome_action_errors.h"
#include "actions/browser/chrome_action_support.h"
#include "model/catalog/action_keys.h"

namespace mivo {

using namespace chrome_actions;

namespace {

using Operation = BrowserScriptOperation;

BrowserScriptRequest chromeRequest(Operation operation) {
    BrowserScriptRequest request;
    request.operation = operation;
    return request;
}

/// A number as the browser writes a bound: no blanks around it.
std::optional<double> boundText(const std::optional<QString>& text) {
    if (!text || text->isEmpty() || text->front().isSpace() || text->back().isSpace()) {
        return std::nullopt;
    }
    bool ok = false;
    const double value = text->toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

V frontRequest() {
    return V::object({{QStringLiteral("window"), V::string(QStringLiteral("front"))},
                      {QStringLiteral("activatesApplication"), V::boolean(false)}});
}

} // namespace

RuleComponentKey ChromeGetCurrentWindowActionHandler::componentKey() const {
    return RuleComponentKey(ActionKeys::chromeGetCurrentWindow);
}

QCoro::Task<RuleActionExecutionResult>
ChromeGetCurrentWindowActionHandler::execute(RuleActionContext context) const {
    const CancellationToken token = context.cancellation;
    token.throwIfCancelled();
    co_await requireChromeExtension(m_services, QStringLiteral("chrome_get_current_window"), token);
    const BrowserScriptResult result =
        co_await executeChromeAppleScript(m_services, chromeRequest(Operation::readFrontWindow), token);
    token.throwIfCancelled();
    const QString windowID = returned(result, 0).value_or(QString());
    const std::optional<QString> title = returned(result, 1);
    const std::optional<QString> url = returned(result, 2);
    const std::optional<double> left = boundText(returned(result, 3));
    const std::optional<double> top = boundText(returned(result, 4));
    const std::optional<double> right = boundText(returned(result, 5));
    const std::optional<double> bottom = boundText(returned(result, 6));
    const bool boundsUsable = left && top && right && bottom && *left < *right && *top < *bottom;
    std::optional<ChromeResolvedWindow> window;
    if (result.apiSucceeded && !windowID.isEmpty() && boundsUsable) {
        window = resolveChromeWindowValueByBounds(m_services, *left, *top, *right - *left, *bottom - *top);
        token.throwIfCancelled();
    }
    const bool metadata = result.returnedValues.size() >= 3;
    const bool succeeded = !windowID.isEmpty() && window && metadata;
    RuleLoggerDetails details = requestDetails(
        latin("chrome_get_current_window"), result, frontRequest(),
        V::object({{QStringLiteral("status"),
                    V::string(succeeded ? latin("window_resolved") : latin("window_not_resolved"))},
                   {QStringLiteral("windowIDReturned"), V::boolean(!windowID.isEmpty())},
                   {QStringLiteral("windowBoundsReturned"), V::boolean(boundsUsable)},
                   {QStringLiteral("windowVariableResolved"), V::boolean(window.has_value())},
                   {QStringLiteral("activeTabMetadataReturned"), V::boolean(metadata)}}));
    if (!succeeded) {
        throw ChromeCurrentWindowActionError(latin("chrome_get_current_window_failed"), std::move(details));
    }
    const QString prefix = QStringLiteral("action.chrome-get-current-window.");
    co_return RuleActionExecutionResult{
        {
            {prefix + QStringLiteral("window"), window->value},
            {prefix + QStringLiteral("window-x"), RuleComponentValue::number(window->frame.x)},
            {prefix + QStringLiteral("window-y"), RuleComponentValue::number(window->frame.y)},
            {prefix + QStringLiteral("window-width"), RuleComponentValue::number(window->frame.width)},
            {prefix + QStringLiteral("window-height"), RuleComponentValue::number(window->frame.height)},
            {prefix + QStringLiteral("active-tab-title"), RuleComponentValue::string(*title)},
            {prefix + QStringLiteral("active-tab-url"), RuleComponentValue::string(*url)},
        },
        std::move(details),
        RuleActionOutcome::succeeded(reason("chrome_current_window_resolved"))};
}

RuleComponentKey ChromeCloseCurrentWindowActionHandler::componentKey() const {
    return RuleComponentKey(ActionKeys::chromeCloseCurrentWindow);
}

QCoro::Task<RuleActionExecutionResult>
ChromeCloseCurrentWindowActionHandler::execute(RuleActionContext context) const {
    const CancellationToken token = context.cancellation;
    token.throwIfCancelled();
    co_await requireChromeExtension(m_services, QStringLiteral("chrome_close_current_window"), token);
    const BrowserScriptResult result =
        co_await executeChromeAppleScript(m_services, chromeRequest(Operation::closeFrontWindow), token);
    token.throwIfCancelled();
    const std::optional<qint64> before = returnedInteger(result, 0);
    const std::optional<qint64> after = returnedInteger(result, 1);
    const std::optional<QString> stillExists = returned(result, 2);
    const bool decreased = before && after && *before == *after + 1;
    const bool removed = stillExists && !readsTrue(*stillExists);
    const bool confirmed = result.apiSucceeded && decreased && removed;
    RuleLoggerDetails details = requestDetails(
        latin("chrome_close_current_window"), result, frontRequest(),
        V::object({{QStringLiteral("status"),
                    V::string(confirmed ? latin("window_closed") : latin("window_not_confirmed_closed"))},
                   {QStringLiteral("windowCountBeforeReturned"), V::boolean(before.has_value())},
                   {QStringLiteral("windowCountAfterReturned"), V::boolean(after.has_value())},
                   {QStringLiteral("windowCountDecreased"), V::boolean(decreased)},
                   {QStringLiteral("targetWindowStateReturned"), V::boolean(stillExists.has_value())},
                   {QStringLiteral("targetWindowRemoved"), V::boolean(removed)}}));
    if (!confirmed) {
        throw ChromeCurrentWindowActionError(latin("chrome_close_current_window_failed"), std::move(details));
    }
    co_return RuleActionExecutionResult{
        {}, std::move(details), RuleActionOutcome::succeeded(reason("chrome_current_window_closed"))};
}

RuleComponentKey ChromeOpenNewWindowActionHandler::componentKey() const {
    return RuleComponentKey(ActionKeys::chromeOpenNewWindow);
}

QCoro::Task<RuleActionExecutionResult>
ChromeOpenNewWindowActionHandler::execute(RuleActionContext context) const {
    const CancellationToken token = context.cancellation;
    token.throwIfCancelled();
    co_await requireChromeExtension(m_services, QStringLiteral("chrome_open_new_window"), token);
    const auto notAttempted = [](V request) -> RuleLoggerDetails {
        return {{QStringLiteral("operation"), V::string(latin("chrome_open_new_window"))},
                {QStringLiteral("apiCalled"), V::boolean(false)},
                {QStringLiteral("apiReturned"), V::string(latin("not_called"))},
                {QStringLiteral("verification"), V::string(latin("not_attempted"))},
                {QStringLiteral("request"), std::move(request)}};
    };
    const RuleComponentValue* storedMode = context.configuration.value(QStringLiteral("windowMode"));
    const QString* mode = storedMode != nullptr ? storedMode->asString() : nullptr;
    if (mode == nullptr || (*mode != u"normal" && *mode != u"incognito")) {
        throw ChromeOpenNewWindowActionError(
            latin("chrome_open_new_window_invalid_mode"),
            notAttempted(V::object({{QStringLiteral("windowMode"), V::string(latin("invalid"))}})));
    }
    const QString windowMode = *mode;
    ChromeResolvedURLRequest url;
    try {
        url = co_await resolveChromeURLRequest(context);
    } catch (const RuleTextCompositionResolutionError& error) {
        throw ChromeOpenNewWindowActionError(latin("chrome_open_new_window_url_resolution_failed"),
                                             notAttempted(chromeResolutionFailureDetails(error)));
    }
    const BrowserScriptResult result =
        co_await openChromeWindow(m_services, windowMode, url.configuredURL, true, token);
    token.throwIfCancelled();
    const QString createdID = returned(result, 0).value_or(QString());
    bool modeReturned = false;
    bool modeMatched = false;
    std::optional<qint64> modeErrorNumber;
    std::optional<RuleComponentValue> window;
    if (!result.returnedValues.isEmpty()) {
        const BrowserScriptResult readMode = co_await readChromeWindowMode(m_services, createdID, token);
        token.throwIfCancelled();
        modeReturned = readMode.apiSucceeded && !readMode.returnedValues.isEmpty();
        modeMatched = modeReturned && readMode.returnedValues.first() == windowMode;
        modeErrorNumber = readMode.errorNumber;
        if (result.apiSucceeded && !createdID.isEmpty() && modeMatched) {
            window = co_await resolveFrontChromeWindowValue(m_services, createdID, token);
        }
    }
    const bool succeeded = window.has_value();
    RuleLoggerDetails details = requestDetails(
        latin("chrome_open_new_window"), result,
        V::object({{QStringLiteral("urlLength"), V::integer(url.inputLength)},
                   {QStringLiteral("hasURL"), V::boolean(!url.configuredURL.isEmpty())},
                   {QStringLiteral("fragmentCount"), V::integer(url.fragmentCount)},
                   {QStringLiteral("invalidURLIgnored"), V::boolean(url.invalidURLIgnored)},
                   {QStringLiteral("windowMode"), V::string(windowMode)}}),
        V::object({{QStringLiteral("status"),
                    V::string(succeeded ? latin("window_created") : latin("window_not_confirmed"))},
                   {QStringLiteral("createdWindowIDReturned"), V::boolean(!createdID.isEmpty())},
                   {QStringLiteral("createdWindowModeReturned"), V::boolean(modeReturned)},
                   {QStringLiteral("createdWindowModeMatched"), V::boolean(modeMatched)},
                   {QStringLiteral("windowVariableResolved"), V::boolean(succeeded)},
                   {QStringLiteral("modeVerificationErrorNumber"),
                    modeErrorNumber ? V::integer(*modeErrorNumber) : V::null()}}));
    if (!succeeded) {
        throw ChromeOpenNewWindowActionError(latin("chrome_open_new_window_failed"), std::move(details));
    }
    co_return RuleActionExecutionResult{{{QStringLiteral("action.chrome-open-new-window.window"), *window}},
                                        std::move(details),
                                        RuleActionOutcome::succeeded(reason("chrome_new_window_opened"))};
}

RuleComponentKey ChromeSelectWindowActionHandler::componentKey() const {
    return RuleComponentKey(m_direction == Direction::next ? ActionKeys::chromeSwitchNextWindow
                                                           : ActionKeys::chromeSwitchPreviousWindow);
}

QCoro::Task<RuleActionExecutionResult>
ChromeSelectWindowActionHandler::execute(RuleActionContext context) const {
    const CancellationToken token = context.cancellation;
    token.throwIfCancelled();
    co_await requireChromeExtension(m_services, QStringLiteral("chrome_select_window"), token);
    const QString direction = m_direction == Direction::next ? latin("next") : latin("previous");
    const ChromeWindowSnapshotList list = co_await loadChromeWindowSnapshots(m_services, token);
    const QList<ChromeWindowSnapshot>& windows = list.windows;
    std::optional<ChromeWindowSnapshot> target;
    const qsizetype count = windows.size();
    for (qsizetype at = 0; at < count; ++at) {
        if (windows[at].isFrontmost) {
            target = windows[m_direction == Direction::next ? (at + 1) % count : (at + count - 1) % count];
            break;
        }
    }
    BrowserScriptResult result;
    if (!target) {
        result =
            co_await executeChromeAppleScript(m_services, chromeRequest(Operation::reportNoWindow), token);
    } else if (isBrowserWindowIdentifier(target->id)) {
        BrowserScriptRequest raise = chromeRequest(Operation::raiseWindow);
        raise.windowID = target->id;
        raise.activates = true;
        result = co_await executeChromeAppleScript(m_services, std::move(raise), token);
    }
    token.throwIfCancelled();
    const QString selectedID = returned(result, 0).value_or(QString());
    const bool metadata = result.returnedValues.size() > 2;
    std::optional<RuleComponentValue> window;
    if (result.apiSucceeded && !windows.isEmpty() && !selectedID.isEmpty() && metadata) {
        window = co_await resolveFrontChromeWindowValue(m_services, selectedID, token);
    }
    const bool succeeded = window.has_value();
    RuleLoggerDetails details = requestDetails(
        QStringLiteral("chrome_select_") + direction + QStringLiteral("_window"), result,
        V::object({{QStringLiteral("direction"), V::string(direction)},
                   {QStringLiteral("wraps"), V::boolean(true)}}),
        V::object({{QStringLiteral("status"),
                    V::string(succeeded ? latin("window_selected") : latin("window_not_confirmed"))},
                   {QStringLiteral("selectedWindowIDReturned"), V::boolean(!selectedID.isEmpty())},
                   {QStringLiteral("activeTabMetadataReturned"), V::boolean(metadata)},
                   {QStringLiteral("windowVariableResolved"), V::boolean(succeeded)}}));
    details.emplace(QStringLiteral("windowCount"), V::integer(windows.size()));
    if (!succeeded) {
        throw ChromeSelectWindowActionError(latin("chrome_select_window_failed"), std::move(details));
    }
    const QString prefix = QStringLiteral("action.chrome-switch-") + direction + QStringLiteral("-window.");
    co_return RuleActionExecutionResult{
        {{prefix + QStringLiteral("window"), *window},
         {prefix + QStringLiteral("active-tab-title"), RuleComponentValue::string(result.returnedValues[1])},
         {prefix + QStringLiteral("active-tab-url"), RuleComponentValue::string(result.returnedValues[2])}},
        std::move(details),
        RuleActionOutcome::succeeded(reason("chrome_window_selected"))};
}

} // namespace mivo
