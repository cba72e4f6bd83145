#include "actions/browser/chrome_window_tab_manager_action_handler.h"

#include "actions/browser/chrome_action_errors.h"
#include "actions/browser/chrome_action_support.h"
#include "actions/browser/chrome_window_picker_presenter.h"
#include "model/catalog/action_keys.h"

namespace mivo {

using namespace chrome_actions;

namespace {

const QString kOperation = QStringLiteral("chrome_window_tab_manager");

} // namespace

RuleComponentKey ChromeOpenWindowAndTabManagerActionHandler::componentKey() const {
    return RuleComponentKey(ActionKeys::chromeShowWindowAndTabManager);
}

QCoro::Task<RuleActionExecutionResult>
ChromeOpenWindowAndTabManagerActionHandler::execute(RuleActionContext context) const {
    const CancellationToken token = context.cancellation;
    token.throwIfCancelled();
    co_await requireChromeExtension(m_services, QStringLiteral("chrome_open_window_and_tab_manager"), token);
    const ChromeWindowSnapshotList list = co_await loadChromeWindowSnapshots(m_services, token);
    const BrowserScriptResult& snapshot = list.result;
    if (!snapshot.apiSucceeded || snapshot.returnedValues.size() != 5 * list.windows.size()) {
        V returnedDetails = V::string(latin("not_called"));
        if (snapshot.apiCalled) {
            V::Object object = *chromeAPIReturnedDetails(snapshot).asObject();
            object.insert_or_assign(QStringLiteral("errorMessage"),
                                    snapshot.errorMessage ? V::string(*snapshot.errorMessage) : V::null());
            returnedDetails = V::object(std::move(object));
        }
        throw ChromeOpenWindowAndTabManagerActionError(
            latin("chrome_window_tab_manager_snapshot_failed"),
            {{QStringLiteral("operation"), V::string(kOperation)},
             {QStringLiteral("apiCalled"), V::boolean(snapshot.apiCalled)},
             {QStringLiteral("apiReturned"), std::move(returnedDetails)},
             {QStringLiteral("target"), chromeTargetDetails()},
             {QStringLiteral("request"),
              V::object({{QStringLiteral("selection"), V::string(latin("window_or_tab"))}})},
             {QStringLiteral("verification"),
              V::object({{QStringLiteral("status"),
                          V::string(snapshot.apiSucceeded ? latin("snapshot_parse_failed")
                                                          : latin("snapshot_failed"))}})}});
    }
    const std::optional<ChromeWindowPickerSelection> choice =
        co_await m_picker.choose(list.windows, {}, BrowserWindowPickerBackend::chrome, token);
    if (!choice) {
        // A picker closed by the run's stop is the stop, not the user's dismissal.
        token.throwIfCancelled();
        co_return RuleActionExecutionResult{
            {},
            {{QStringLiteral("operation"), V::string(kOperation)},
             {QStringLiteral("apiCalled"), V::boolean(false)},
             {QStringLiteral("apiReturned"), V::string(latin("not_called"))},
             {QStringLiteral("verification"),
              V::object({{QStringLiteral("status"), V::string(latin("cancelled"))}})}},
            RuleActionOutcome::cancelled(reason("chrome_window_selection_cancelled"))};
    }
    const bool tabChoice = choice->tabIndex.has_value();
    BrowserScriptResult result;
    if (tabChoice) {
        result = co_await selectChromeWindowTab(m_services, choice->windowID, *choice->tabIndex, token);
    } else {
        result = co_await selectChromeWindow(m_services, choice->windowID, token);
    }
    token.throwIfCancelled();
    const std::optional<QString> targetID = returned(result, 0);
    const std::optional<QString> frontID = returned(result, 1);
    const bool expectedWindow = targetID == choice->windowID && frontID == choice->windowID;
    const std::optional<qint64> activeIndex = tabChoice ? returnedInteger(result, 2) : std::nullopt;
    const bool indexReturned = !tabChoice || activeIndex.has_value();
    const bool expectedTab = !tabChoice || activeIndex == choice->tabIndex;
    const qsizetype titleAt = tabChoice ? 3 : 2;
    const bool metadata = result.returnedValues.size() >= titleAt + 2;
    const bool succeeded = result.apiSucceeded && expectedWindow && expectedTab && metadata;
    const QString operation =
        kOperation + (tabChoice ? QStringLiteral("_select_tab") : QStringLiteral("_select_window"));
    V::Object request{{QStringLiteral("windowCount"), V::integer(list.windows.size())}};
    if (!succeeded) {
        request.emplace(QStringLiteral("selection"), V::string(tabChoice ? latin("tab") : latin("window")));
    }
    V::Object verification{
        {QStringLiteral("status"),
         V::string(succeeded ? (tabChoice ? latin("tab_selected") : latin("window_selected"))
                             : latin("activation_failed"))},
        {QStringLiteral("targetWindowIdentityReturned"), V::boolean(targetID.has_value())},
        {QStringLiteral("frontWindowIdentityReturned"), V::boolean(frontID.has_value())},
        {QStringLiteral("selectedExpectedWindow"), V::boolean(expectedWindow)},
        {QStringLiteral("activeTabIndexReturned"), V::boolean(indexReturned)},
        {QStringLiteral("selectedExpectedTab"), V::boolean(expectedTab)},
        {QStringLiteral("activeTabMetadataReturned"), V::boolean(metadata)}};
    RuleLoggerDetails details =
        requestDetails(operation, result, V::object(std::move(request)), V::object(std::move(verification)));
    if (!succeeded) {
        throw ChromeOpenWindowAndTabManagerActionError(latin("chrome_window_tab_manager_selection_failed"),
                                                       std::move(details));
    }
    // A success has no error number to show.
    V::Object returnedDetails = *chromeAPIReturnedDetails(result).asObject();
    returnedDetails.erase(QStringLiteral("errorNumber"));
    details.insert_or_assign(QStringLiteral("apiReturned"), V::object(std::move(returnedDetails)));
    co_return RuleActionExecutionResult{
        {{QStringLiteral("action.chrome-open-window-and-tab-manager.active-tab-title"),
          RuleComponentValue::string(result.returnedValues[titleAt])},
         {QStringLiteral("action.chrome-open-window-and-tab-manager.active-tab-url"),
          RuleComponentValue::string(result.returnedValues[titleAt + 1])}},
        std::move(details),
        RuleActionOutcome::succeeded(reason(tabChoice ? "chrome_tab_selected" : "chrome_window_selected"))};
}

} // namespace mivo
