#include "actions/browser/chrome_tab_action_handlers.h"

#include "actions/browser/chrome_action_errors.h"
#include "actions/browser/chrome_action_support.h"
#include "engine/process/rule_action_process_result.h"
#include "model/catalog/action_keys.h"

#include <QUrl>

namespace mivo {

using namespace chrome_actions;

namespace {

using Script = BrowserScriptOperation;

BrowserScriptRequest chromeRequest(Script operation) {
    BrowserScriptRequest request;
    request.operation = operation;
    return request;
}

/// A check the script answers: true, false, or not read.
std::optional<bool> check(const BrowserScriptResult& result, qsizetype index) {
    const std::optional<QString> text = returned(result, index);
    if (!text) {
        return std::nullopt;
    }
    if (text->compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    if (text->compare(QStringLiteral("false"), Qt::CaseInsensitive) == 0) {
        return false;
    }
    return std::nullopt;
}

V activeTabRequest(V::Object extra = {}) {
    extra.insert_or_assign(QStringLiteral("tab"), V::string(latin("active")));
    extra.insert_or_assign(QStringLiteral("window"), V::string(latin("front")));
    extra.insert_or_assign(QStringLiteral("activatesApplication"), V::boolean(false));
    return V::object(std::move(extra));
}

struct Checked {
    bool succeeded = false;
    V::Object verification;
    V request;
    RuleComponentValue::Dictionary outputs;
};

/// Why the request got no answer when its browser closed (or its extension went) first, as the
/// run's sentence; empty otherwise, the code then standing for it.
QString closedBrowserSentence(const BrowserScriptResult& result,
                              ChromeTabActionHandler::Operation operation) {
    using Op = ChromeTabActionHandler::Operation;
    if (result.apiCalled && (result.apiSucceeded || result.errorNumber != kBrowserScriptConnectionLost)) {
        return {};
    }
    if (!result.apiCalled) {
        return QStringLiteral("No browser with Mivo's extension is connected.");
    }
    const char* what = "answered";
    switch (operation) {
    case Op::getCurrent:
        what = "reported its current tab";
        break;
    case Op::selectNext:
        what = "switched to the next tab";
        break;
    case Op::selectPrevious:
        what = "switched to the previous tab";
        break;
    case Op::reloadCurrent:
        what = "reloaded the current tab";
        break;
    case Op::closeCurrent:
        what = "closed the current tab";
        break;
    case Op::navigateCurrent:
        what = "opened the URL in the current tab";
        break;
    }
    const QString browser = result.answeredBy.isEmpty() ? QStringLiteral("The browser") : result.answeredBy;
    return browser + QStringLiteral(" closed before it ") + QLatin1String(what) + u'.';
}

} // namespace

std::optional<QString> normalizedBrowserURL(const QString& text) {
    QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid() || url.scheme().isEmpty()) {
        return std::nullopt;
    }
    url.setScheme(url.scheme().toLower());
    url.setHost(url.host().toLower());
    if ((url.scheme() == u"http" || url.scheme() == u"https") && url.path(QUrl::FullyEncoded).isEmpty()) {
        url.setPath(QStringLiteral("/"));
    }
    return url.toString(QUrl::FullyEncoded);
}

RuleComponentKey ChromeOpenNewTabActionHandler::componentKey() const {
    return RuleComponentKey(ActionKeys::chromeOpenNewTab);
}

QCoro::Task<RuleActionExecutionResult>
ChromeOpenNewTabActionHandler::execute(RuleActionContext context) const {
    const CancellationToken token = context.cancellation;
    token.throwIfCancelled();
    co_await requireChromeExtension(m_services, latin("chrome_open_new_tab"), token);
    ChromeResolvedURLRequest url;
    try {
        url = co_await resolveChromeURLRequest(context);
    } catch (const RuleTextCompositionResolutionError& error) {
        throw ChromeOpenNewTabActionError(
            latin("chrome_open_new_tab_url_resolution_failed"),
            {{QStringLiteral("operation"), V::string(latin("chrome_open_new_tab"))},
             {QStringLiteral("apiCalled"), V::boolean(false)},
             {QStringLiteral("apiReturned"), V::string(latin("not_called"))},
             {QStringLiteral("request"), chromeResolutionFailureDetails(error)},
             {QStringLiteral("verification"), V::string(latin("not_attempted"))}});
    }
    const BrowserScriptResult result =
        co_await openChromeTab(m_services, std::nullopt, url.configuredURL, token);
    token.throwIfCancelled();
    const std::optional<qint64> before = returnedInteger(result, 0);
    const std::optional<qint64> after = returnedInteger(result, 1);
    const bool increased = before && after && *after == *before + 1;
    const bool confirmed = increased && result.apiSucceeded;
    RuleLoggerDetails details =
        requestDetails(latin("chrome_open_new_tab"), result,
                       V::object({{QStringLiteral("urlLength"), V::integer(url.inputLength)},
                                  {QStringLiteral("hasURL"), V::boolean(!url.configuredURL.isEmpty())},
                                  {QStringLiteral("fragmentCount"), V::integer(url.fragmentCount)},
                                  {QStringLiteral("invalidURLIgnored"), V::boolean(url.invalidURLIgnored)},
                                  {QStringLiteral("activatesApplication"), V::boolean(false)}}),
                       V::object({{QStringLiteral("status"),
                                   V::string(confirmed ? latin("tab_created") : latin("tab_not_confirmed"))},
                                  {QStringLiteral("tabCountBeforeReturned"), V::boolean(before.has_value())},
                                  {QStringLiteral("tabCountAfterReturned"), V::boolean(after.has_value())},
                                  {QStringLiteral("tabCountIncreased"), V::boolean(increased)}}),
                       chromeTargetDetails({{QStringLiteral("window"), V::string(latin("front"))}}));
    // The object stands even when nothing was sent, so the log always says what came back.
    details.insert_or_assign(QStringLiteral("apiReturned"), chromeAPIReturnedDetails(result));
    if (!confirmed) {
        throw ChromeOpenNewTabActionError(latin("chrome_open_new_tab_failed"), std::move(details));
    }
    co_return RuleActionExecutionResult{
        {}, std::move(details), RuleActionOutcome::succeeded(reason("chrome_new_tab_opened"))};
}

RuleComponentKey ChromeTabActionHandler::componentKey() const {
    switch (m_operation) {
    case Operation::selectNext:
        return RuleComponentKey(ActionKeys::chromeSelectNextTab);
    case Operation::selectPrevious:
        return RuleComponentKey(ActionKeys::chromeSelectPreviousTab);
    case Operation::getCurrent:
        return RuleComponentKey(ActionKeys::chromeGetCurrentTab);
    case Operation::navigateCurrent:
        return RuleComponentKey(ActionKeys::chromeNavigateCurrentTab);
    case Operation::reloadCurrent:
        return RuleComponentKey(ActionKeys::chromeReloadCurrentTab);
    case Operation::closeCurrent:
        break;
    }
    return RuleComponentKey(ActionKeys::chromeCloseCurrentTab);
}

QCoro::Task<RuleActionExecutionResult> ChromeTabActionHandler::execute(RuleActionContext context) const {
    const CancellationToken token = context.cancellation;
    token.throwIfCancelled();
    co_await requireChromeExtension(m_services, componentKey().rawValue(), token);
    if (m_operation == Operation::navigateCurrent) {
        co_return co_await navigate(std::move(context));
    }
    QString operation;
    QString failureCode;
    BrowserScriptRequest request;
    switch (m_operation) {
    case Operation::selectNext:
    case Operation::selectPrevious: {
        const QString direction = m_operation == Operation::selectNext ? latin("next") : latin("previous");
        operation = QStringLiteral("chrome_select_") + direction + QStringLiteral("_tab");
        failureCode = operation + QStringLiteral("_failed");
        request = chromeRequest(Script::selectAdjacentTab);
        request.direction = direction;
        break;
    }
    case Operation::getCurrent:
        operation = latin("chrome_get_current_tab");
        request = chromeRequest(Script::readActiveTab);
        break;
    case Operation::reloadCurrent:
        operation = latin("chrome_reload_current_tab");
        request = chromeRequest(Script::reloadFrontActiveTab);
        break;
    case Operation::closeCurrent:
    case Operation::navigateCurrent:
        operation = latin("chrome_close_current_tab");
        request = chromeRequest(Script::closeFrontActiveTab);
        break;
    }
    if (failureCode.isEmpty()) {
        failureCode = operation + QStringLiteral("_failed");
    }
    const BrowserScriptResult result = co_await executeChromeAppleScript(m_services, request, token);
    token.throwIfCancelled();

    Checked checked;
    switch (m_operation) {
    case Operation::selectNext:
    case Operation::selectPrevious: {
        const bool metadata = result.returnedValues.size() >= 2;
        const std::optional<qint64> previous = returnedInteger(result, 2);
        const std::optional<qint64> target = returnedInteger(result, 3);
        const std::optional<qint64> active = returnedInteger(result, 4);
        const bool selected = target && active && *target == *active;
        checked.succeeded = result.apiSucceeded && metadata && previous && selected;
        checked.verification = {
            {QStringLiteral("status"),
             V::string(checked.succeeded ? latin("tab_selected") : latin("tab_not_confirmed_selected"))},
            {QStringLiteral("activeTabMetadataReturned"), V::boolean(metadata)},
            {QStringLiteral("previousIndexReturned"), V::boolean(previous.has_value())},
            {QStringLiteral("targetIndexReturned"), V::boolean(target.has_value())},
            {QStringLiteral("activeIndexReturned"), V::boolean(active.has_value())},
            {QStringLiteral("selectedTargetIndex"), V::boolean(selected)}};
        checked.request = V::object({{QStringLiteral("direction"), V::string(*request.direction)},
                                     {QStringLiteral("window"), V::string(latin("front"))},
                                     {QStringLiteral("wraps"), V::boolean(true)},
                                     {QStringLiteral("activatesApplication"), V::boolean(false)}});
        if (checked.succeeded) {
            const QString prefix =
                QStringLiteral("action.chrome-select-") + *request.direction + QStringLiteral("-tab.");
            checked.outputs = {{prefix + QStringLiteral("active-tab-title"),
                                RuleComponentValue::string(result.returnedValues[0])},
                               {prefix + QStringLiteral("active-tab-url"),
                                RuleComponentValue::string(result.returnedValues[1])}};
        }
        break;
    }
    case Operation::getCurrent: {
        const bool titleReturned = result.returnedValues.size() >= 1;
        const bool urlReturned = result.returnedValues.size() >= 2;
        const std::optional<bool> sameWindow = check(result, 2);
        const std::optional<bool> sameTab = check(result, 3);
        const std::optional<bool> sameTabIndex = check(result, 4);
        checked.succeeded = result.apiSucceeded && titleReturned && urlReturned &&
                            sameWindow.value_or(false) && sameTab.value_or(false) &&
                            sameTabIndex.value_or(false);
        checked.verification = {
            {QStringLiteral("status"),
             V::string(checked.succeeded ? latin("current_tab_read") : latin("current_tab_not_confirmed"))},
            {QStringLiteral("titleReturned"), V::boolean(titleReturned)},
            {QStringLiteral("urlReturned"), V::boolean(urlReturned)},
            {QStringLiteral("sameWindowReturned"), V::boolean(sameWindow.has_value())},
            {QStringLiteral("sameWindow"), V::boolean(sameWindow.value_or(false))},
            {QStringLiteral("sameTabReturned"), V::boolean(sameTab.has_value())},
            {QStringLiteral("sameTab"), V::boolean(sameTab.value_or(false))},
            {QStringLiteral("sameTabIndexReturned"), V::boolean(sameTabIndex.has_value())},
            {QStringLiteral("sameTabIndex"), V::boolean(sameTabIndex.value_or(false))}};
        checked.request = activeTabRequest({{QStringLiteral("changesSelection"), V::boolean(false)}});
        if (checked.succeeded) {
            checked.outputs = {{QStringLiteral("action.chrome-get-current-tab.active-tab-title"),
                                RuleComponentValue::string(result.returnedValues[0])},
                               {QStringLiteral("action.chrome-get-current-tab.active-tab-url"),
                                RuleComponentValue::string(result.returnedValues[1])}};
        }
        break;
    }
    case Operation::reloadCurrent: {
        const bool marker = returned(result, 0) == latin("reload_requested");
        const std::optional<QString> sameText = returned(result, 1);
        const bool same = sameText && readsTrue(*sameText);
        checked.succeeded = result.apiSucceeded && marker && same;
        checked.verification = {
            {QStringLiteral("status"), V::string(checked.succeeded ? latin("reload_request_accepted")
                                                                   : latin("reload_request_not_confirmed"))},
            {QStringLiteral("requestMarkerReturned"), V::boolean(marker)},
            {QStringLiteral("sameTargetTabReturned"), V::boolean(sameText.has_value())},
            {QStringLiteral("sameTargetTab"), V::boolean(same)},
            {QStringLiteral("reloadCompletion"), V::string(latin("not_verifiable"))}};
        checked.request = activeTabRequest({{QStringLiteral("reloadMode"), V::string(latin("normal"))}});
        break;
    }
    case Operation::closeCurrent:
    case Operation::navigateCurrent: {
        const std::optional<qint64> before = returnedInteger(result, 0);
        const std::optional<qint64> after = returnedInteger(result, 1);
        const std::optional<QString> existsText = returned(result, 2);
        const bool decreased = before && after && *before == *after + 1;
        const bool stateMatches = before && existsText && readsTrue(*existsText) == (*before >= 2);
        checked.succeeded = result.apiSucceeded && decreased && stateMatches;
        checked.verification = {
            {QStringLiteral("status"),
             V::string(checked.succeeded ? latin("tab_closed") : latin("tab_not_confirmed_closed"))},
            {QStringLiteral("tabCountBeforeReturned"), V::boolean(before.has_value())},
            {QStringLiteral("tabCountAfterReturned"), V::boolean(after.has_value())},
            {QStringLiteral("tabCountDecreased"), V::boolean(decreased)},
            {QStringLiteral("targetWindowStateReturned"), V::boolean(existsText.has_value())},
            {QStringLiteral("targetWindowStateMatches"), V::boolean(stateMatches)}};
        checked.request = activeTabRequest();
        break;
    }
    }
    RuleLoggerDetails details =
        requestDetails(operation, result, checked.request, V::object(checked.verification));
    if (!checked.succeeded) {
        throw ChromeTabActionError(failureCode, std::move(details),
                                   closedBrowserSentence(result, m_operation));
    }
    static const char* const reasons[] = {"chrome_tab_selected",
                                          "chrome_tab_selected",
                                          "chrome_current_tab_read",
                                          "chrome_current_tab_navigation_requested",
                                          "chrome_current_tab_reload_requested",
                                          "chrome_current_tab_closed"};
    co_return RuleActionExecutionResult{std::move(checked.outputs), std::move(details),
                                        RuleActionOutcome::succeeded(reason(reasons[int(m_operation)]))};
}

QCoro::Task<RuleActionExecutionResult> ChromeTabActionHandler::navigate(RuleActionContext context) const {
    const CancellationToken token = context.cancellation;
    const QString operation = latin("chrome_navigate_current_tab");
    ChromeResolvedURLRequest url;
    try {
        url = co_await resolveChromeURLRequest(context);
    } catch (const RuleTextCompositionResolutionError& error) {
        throw ChromeNavigateCurrentTabActionError(
            latin("chrome_navigate_current_tab_url_resolution_failed"),
            {{QStringLiteral("operation"), V::string(operation)},
             {QStringLiteral("apiCalled"), V::boolean(false)},
             {QStringLiteral("apiReturned"), V::string(latin("not_called"))},
             {QStringLiteral("request"), chromeResolutionFailureDetails(error)},
             {QStringLiteral("verification"), V::string(latin("not_attempted"))}});
    }
    token.throwIfCancelled();
    if (url.configuredURL.isEmpty()) {
        throw ChromeNavigateCurrentTabActionError(
            latin("chrome_navigate_current_tab_invalid_url"),
            requestDetails(operation, {},
                           V::object({{QStringLiteral("urlLength"), V::integer(url.inputLength)},
                                      {QStringLiteral("fragmentCount"), V::integer(url.fragmentCount)},
                                      {QStringLiteral("validAbsoluteURL"), V::boolean(false)},
                                      {QStringLiteral("activatesApplication"), V::boolean(false)}}),
                           V::object({{QStringLiteral("status"), V::string(latin("not_attempted"))}})));
    }
    BrowserScriptRequest request = chromeRequest(Script::navigateActiveTab);
    request.url = url.configuredURL;
    const BrowserScriptResult result = co_await executeChromeAppleScript(m_services, request, token);
    token.throwIfCancelled();
    const bool marker = returned(result, 0) == latin("navigation_requested");
    const std::optional<QString> readback = returned(result, 1);
    const bool matches =
        readback && normalizedBrowserURL(*readback) == normalizedBrowserURL(url.configuredURL);
    const bool succeeded = result.apiSucceeded && marker;
    const QUrl parsed(url.configuredURL, QUrl::TolerantMode);
    RuleLoggerDetails details = requestDetails(
        operation, result,
        activeTabRequest({{QStringLiteral("urlLength"), V::integer(url.inputLength)},
                          {QStringLiteral("fragmentCount"), V::integer(url.fragmentCount)},
                          {QStringLiteral("scheme"), V::string(parsed.scheme().toLower())},
                          {QStringLiteral("hasHost"), V::boolean(!parsed.host().isEmpty())},
                          {QStringLiteral("hasQuery"), V::boolean(parsed.hasQuery())},
                          {QStringLiteral("hasFragment"), V::boolean(parsed.hasFragment())}}),
        V::object(
            {{QStringLiteral("status"), V::string(succeeded ? latin("navigation_request_accepted")
                                                            : latin("navigation_request_rejected"))},
             {QStringLiteral("requestMarkerReturned"), V::boolean(marker)},
             {QStringLiteral("urlReadbackReturned"), V::boolean(readback.has_value())},
             {QStringLiteral("urlReadbackLength"), V::integer(readback ? characterCount(*readback) : 0)},
             {QStringLiteral("urlReadbackMatchesRequest"), V::boolean(matches)},
             {QStringLiteral("pageLoadCompletion"), V::string(latin("not_verifiable"))}}));
    if (!succeeded) {
        throw ChromeNavigateCurrentTabActionError(latin("chrome_navigate_current_tab_failed"),
                                                  std::move(details));
    }
    co_return RuleActionExecutionResult{
        {},
        std::move(details),
        RuleActionOutcome::succeeded(reason("chrome_current_tab_navigation_requested"))};
}

} // namespace mivo
