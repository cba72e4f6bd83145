#include "actions/browser/safari_action_handler.h"

#include "actions/browser/browser_javascript.h"
#include "actions/browser/chrome_window_picker_presenter.h"
#include "engine/actions/rule_action_execution_error.h"
#include "engine/applications/rule_application_runtime_support.h"
#include "engine/process/rule_action_process_runner.h"
#include "engine/records/rule_logger_error_info.h"
#include "model/catalog/action_keys.h"
#include "platform/clock.h"
#include "platform/workspace.h"

#include <QSet>
#include <cmath>

namespace mivo {

namespace {

using V = RuleLoggerLoggedValue;
using Script = BrowserScriptOperation;
using Kind = SafariActionOperation::Kind;
using Direction = SafariActionOperation::Direction;
using namespace std::chrono_literals;

constexpr double kMinimumTimeout = 1;
constexpr double kMaximumTimeout = 120;
constexpr auto kActivationPause = 100ms;
constexpr auto kPrivateWindowPollPause = 50ms;
constexpr int kPrivateWindowPolls = 10;
constexpr int kMenuSearchDepth = 4;
constexpr double kMenuMessagingTimeout = 1.0;

QString latin(const char* text) { return QString::fromLatin1(text); }

BrowserScriptRequest safariRequest(Script operation) {
    BrowserScriptRequest made;
    made.browser = BrowserKind::safari;
    made.operation = operation;
    return made;
}

QCoro::Task<BrowserScriptResult> send(BrowserServices services, BrowserScriptRequest request,
                                      CancellationToken token) {
    co_return co_await executeChromeAppleScript(services, std::move(request), std::move(token));
}

/// Sends a request to one window, or answers "not called" when its id is not one of Safari's.
QCoro::Task<BrowserScriptResult> sendToWindow(BrowserServices services, Script operation, QString windowID,
                                              std::optional<qint64> tabIndex, CancellationToken token) {
    if (!isBrowserWindowIdentifier(windowID)) {
        token.throwIfCancelled();
        co_return BrowserScriptResult{};
    }
    BrowserScriptRequest made = safariRequest(operation);
    made.windowID = windowID;
    made.tabIndex = tabIndex;
    co_return co_await send(services, std::move(made), std::move(token));
}

std::optional<QString> returned(const BrowserScriptResult& result, qsizetype index) {
    if (index < 0 || index >= result.returnedValues.size()) {
        return std::nullopt;
    }
    return result.returnedValues[index];
}

std::optional<qint64> returnedInteger(const BrowserScriptResult& result, qsizetype index) {
    const std::optional<QString> text = returned(result, index);
    return text ? parseDecimalInteger(*text) : std::nullopt;
}

std::optional<double> returnedNumber(const BrowserScriptResult& result, qsizetype index) {
    const std::optional<QString> text = returned(result, index);
    bool ok = false;
    const double value = text ? text->trimmed().toDouble(&ok) : 0;
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

QString valueAt(const BrowserScriptResult& result, qsizetype index) {
    return returned(result, index).value_or(QString());
}

RuleActionExecutionResult succeed(const QString& operation, const std::optional<BrowserScriptResult>& result,
                                  RuleComponentValue::Dictionary outputs, QString reason = {}) {
    return RuleActionExecutionResult{
        std::move(outputs), SafariActionHandler::logDetails(operation, result, latin("succeeded")),
        RuleActionOutcome::succeeded(
            {reason.isEmpty() ? operation + QStringLiteral("_completed") : reason, {}})};
}

SafariActionError failure(const QString& operation, const std::optional<BrowserScriptResult>& result,
                          const QString& status = QStringLiteral("failed")) {
    return SafariActionError(operation + QStringLiteral("_failed"),
                             SafariActionHandler::logDetails(operation, result, status));
}

SafariActionError managerFailure(const BrowserScriptResult& result, const char* status) {
    return SafariActionError(
        latin("safari_window_tab_manager_failed"),
        SafariActionHandler::logDetails(latin("safari_window_tab_manager"), result, latin(status)));
}

V targetDetails() {
    return V::object({{QStringLiteral("application"), V::string(kSafariName)},
                      {QStringLiteral("bundleIdentifier"), V::string(kSafariBundleIdentifier)}});
}

RuleComponentValue::Dictionary titleAndURL(const QString& prefix, const QString& title, const QString& url) {
    return {{prefix + QStringLiteral(".active-tab-title"), RuleComponentValue::string(title)},
            {prefix + QStringLiteral(".active-tab-url"), RuleComponentValue::string(url)}};
}

BrowserScriptResult notCompleted(bool called, std::optional<qint64> number, QString message) {
    return {called, false, number, std::move(message), {}};
}

bool matchesNewPrivateWindowItem(BrowserBridge& bridge, BrowserElement element) {
    if (copyAXStringAttribute(bridge, latin("AXRole"), element) != latin("AXMenuItem")) {
        return false;
    }
    const std::optional<QString> key = copyAXStringAttribute(bridge, latin("AXMenuItemCmdChar"), element);
    if (!key || key->compare(QStringLiteral("n"), Qt::CaseInsensitive) != 0) {
        return false;
    }
    const std::optional<double> modifiers =
        copyAXNumberAttribute(bridge, latin("AXMenuItemCmdModifiers"), element);
    // Bit 0 is Shift: the private window's item is Shift-Command-N, the plain window's Command-N.
    return modifiers && std::isfinite(*modifiers) && (qint64(*modifiers) & 1) != 0;
}

std::optional<BrowserElement> findNewPrivateWindowItem(BrowserBridge& bridge, BrowserElement element,
                                                       int depth) {
    if (matchesNewPrivateWindowItem(bridge, element)) {
        return element;
    }
    if (depth >= kMenuSearchDepth) {
        return std::nullopt;
    }
    for (const BrowserElement& child : copyAXElementArrayAttribute(bridge, latin("AXChildren"), element)) {
        if (const std::optional<BrowserElement> found = findNewPrivateWindowItem(bridge, child, depth + 1)) {
            return found;
        }
    }
    return std::nullopt;
}

template <typename T>
std::optional<T> attributeOfKind(BrowserBridge& bridge, const QString& attribute, BrowserElement element) {
    const BrowserElementAttribute read = bridge.copyAttribute(element, attribute);
    if (read.errorCode != kBrowserElementSuccess) {
        return std::nullopt;
    }
    if (const T* value = std::get_if<T>(&read.value)) {
        return *value;
    }
    return std::nullopt;
}

} // namespace

SafariRunJavaScriptConfigurationError::SafariRunJavaScriptConfigurationError()
    : RuleCodedError(
          QStringLiteral("safari_javascript_timeout_invalid"),
          QStringLiteral("Set the Safari JavaScript timeout to a number of seconds from 1 to 120.")) {}

std::optional<BrowserElement> copyAXElementAttribute(BrowserBridge& bridge, const QString& attribute,
                                                     BrowserElement element) {
    return attributeOfKind<BrowserElement>(bridge, attribute, element);
}

std::optional<QString> copyAXStringAttribute(BrowserBridge& bridge, const QString& attribute,
                                             BrowserElement element) {
    return attributeOfKind<QString>(bridge, attribute, element);
}

std::optional<double> copyAXNumberAttribute(BrowserBridge& bridge, const QString& attribute,
                                            BrowserElement element) {
    return attributeOfKind<double>(bridge, attribute, element);
}

QList<BrowserElement> copyAXElementArrayAttribute(BrowserBridge& bridge, const QString& attribute,
                                                  BrowserElement element) {
    return attributeOfKind<QList<BrowserElement>>(bridge, attribute, element)
        .value_or(QList<BrowserElement>{});
}

qint64 pressSafariNewPrivateWindowMenuItem(BrowserBridge& bridge, qint64 processIdentifier) {
    const BrowserElement application = bridge.applicationElement(processIdentifier);
    bridge.setMessagingTimeout(application, kMenuMessagingTimeout);
    const std::optional<BrowserElement> menuBar =
        copyAXElementAttribute(bridge, latin("AXMenuBar"), application);
    if (!menuBar) {
        return kBrowserElementNoValue;
    }
    const std::optional<BrowserElement> item = findNewPrivateWindowItem(bridge, *menuBar, 0);
    if (!item) {
        return kBrowserElementNoValue;
    }
    return bridge.performAction(*item, latin("AXPress"));
}

SafariActionHandler::SafariActionHandler(RuleComponentKey key, SafariActionOperation operation,
                                         BrowserServices services,
                                         std::shared_ptr<RuleActionProcessRunner> processes,
                                         ChromeWindowPickerPresenter* picker)
    : m_key(std::move(key))
    , m_operation(operation)
    , m_services(services)
    , m_processes(std::move(processes))
    , m_picker(picker) {}

const RuleComponentKey& SafariActionHandler::windowAndTabManagerKey() {
    static const RuleComponentKey key(ActionKeys::safariShowWindowAndTabManager);
    return key;
}

QList<std::pair<RuleComponentKey, SafariActionOperation>> SafariActionHandler::registrations() {
    return {
        {RuleComponentKey(ActionKeys::safariOpenNewWindow), {Kind::openNewWindow}},
        {RuleComponentKey(ActionKeys::safariSwitchNextWindow), {Kind::switchWindow, Direction::next}},
        {RuleComponentKey(ActionKeys::safariSwitchPreviousWindow), {Kind::switchWindow, Direction::previous}},
        {RuleComponentKey(ActionKeys::safariGetCurrentWindow), {Kind::getCurrentWindow}},
        {RuleComponentKey(ActionKeys::safariCloseCurrentWindow), {Kind::closeCurrentWindow}},
        {RuleComponentKey(ActionKeys::safariOpenNewTab), {Kind::openNewTab}},
        {RuleComponentKey(ActionKeys::safariCloseCurrentTab), {Kind::closeCurrentTab}},
        {RuleComponentKey(ActionKeys::safariReloadCurrentTab), {Kind::reloadCurrentTab}},
        {RuleComponentKey(ActionKeys::safariNavigateCurrentTab), {Kind::navigateCurrentTab}},
        {RuleComponentKey(ActionKeys::safariSelectNextTab), {Kind::selectTab, Direction::next}},
        {RuleComponentKey(ActionKeys::safariSelectPreviousTab), {Kind::selectTab, Direction::previous}},
        {RuleComponentKey(ActionKeys::safariGetCurrentTab), {Kind::getCurrentTab}},
        {RuleComponentKey(ActionKeys::safariRunJavaScript), {Kind::runJavaScript}},
    };
}

QCoro::Task<RuleActionExecutionResult> SafariActionHandler::execute(RuleActionContext context) const {
    const CancellationToken token = context.cancellation;
    token.throwIfCancelled();
    switch (m_operation.kind) {
    case Kind::switchWindow:
        co_return co_await switchWindow(m_operation.direction, token);
    case Kind::selectTab:
        co_return co_await selectTab(m_operation.direction, token);
    case Kind::openNewWindow:
        co_return co_await openNewWindowAction(std::move(context));
    case Kind::openWindowAndTabManager:
        co_return co_await openWindowAndTabManager(token);
    case Kind::getCurrentWindow:
        co_return co_await getCurrentWindow(token);
    case Kind::closeCurrentWindow:
        co_return co_await closeCurrentWindow(token);
    case Kind::openNewTab:
        co_return co_await openNewTabAction(std::move(context));
    case Kind::closeCurrentTab:
        co_return co_await closeOrReloadCurrentTab(true, token);
    case Kind::reloadCurrentTab:
        co_return co_await closeOrReloadCurrentTab(false, token);
    case Kind::navigateCurrentTab:
        co_return co_await navigateCurrentTab(std::move(context));
    case Kind::getCurrentTab:
        co_return co_await getCurrentTab(token);
    case Kind::runJavaScript:
        co_return co_await runJavaScript(std::move(context));
    }
    throw failure(latin("safari_action"), std::nullopt);
}

// The bridge operations.

QCoro::Task<ChromeWindowSnapshotList> SafariActionHandler::windowSnapshots(BrowserServices services,
                                                                           CancellationToken token) {
    ChromeWindowSnapshotList list;
    list.result = co_await send(services, safariRequest(Script::listWindows), std::move(token));
    list.windows = parseSafariWindowSnapshots(list.result);
    co_return list;
}

QCoro::Task<QList<ChromeTabSnapshot>>
SafariActionHandler::windowTabSnapshots(BrowserServices services, QString windowID, CancellationToken token) {
    const BrowserScriptResult result =
        co_await sendToWindow(services, Script::listTabs, windowID, std::nullopt, std::move(token));
    co_return parseSafariTabSnapshots(result, windowID);
}

QCoro::Task<QList<ChromeTabSnapshot>> SafariActionHandler::tabSnapshots(BrowserServices services,
                                                                        QList<ChromeWindowSnapshot> windows,
                                                                        CancellationToken token) {
    QList<ChromeTabSnapshot> tabs;
    for (const ChromeWindowSnapshot& window : windows) {
        tabs.append(co_await windowTabSnapshots(services, window.id, token));
    }
    co_return tabs;
}

QCoro::Task<BrowserScriptResult> SafariActionHandler::openNewWindow(BrowserServices services, QString url,
                                                                    CancellationToken token) {
    BrowserScriptRequest made = safariRequest(Script::openWindow);
    made.url = url.isEmpty() ? std::nullopt : std::optional<QString>(url);
    made.activates = true;
    co_return co_await send(services, std::move(made), std::move(token));
}

QCoro::Task<BrowserScriptResult> SafariActionHandler::openNewTab(BrowserServices services,
                                                                 std::optional<QString> windowID, QString url,
                                                                 CancellationToken token) {
    if (windowID && !isBrowserWindowIdentifier(*windowID)) {
        token.throwIfCancelled();
        co_return BrowserScriptResult{};
    }
    BrowserScriptRequest made = safariRequest(Script::openTab);
    made.windowID = windowID;
    made.url = url.isEmpty() ? QStringLiteral("about:blank") : url;
    co_return co_await send(services, std::move(made), std::move(token));
}

QCoro::Task<BrowserScriptResult> SafariActionHandler::selectWindow(BrowserServices services, QString windowID,
                                                                   CancellationToken token) {
    if (!isBrowserWindowIdentifier(windowID)) {
        token.throwIfCancelled();
        co_return BrowserScriptResult{};
    }
    BrowserScriptRequest made = safariRequest(Script::selectWindow);
    made.windowID = windowID;
    made.activates = true;
    co_return co_await send(services, std::move(made), std::move(token));
}

QCoro::Task<BrowserScriptResult> SafariActionHandler::selectWindowTab(BrowserServices services,
                                                                      QString windowID, qint64 tabIndex,
                                                                      CancellationToken token) {
    if (!isBrowserWindowIdentifier(windowID)) {
        token.throwIfCancelled();
        co_return BrowserScriptResult{};
    }
    BrowserScriptRequest made = safariRequest(Script::selectWindowTab);
    made.windowID = windowID;
    made.tabIndex = tabIndex;
    made.activates = true;
    co_return co_await send(services, std::move(made), std::move(token));
}

QCoro::Task<BrowserScriptResult> SafariActionHandler::closeWindow(BrowserServices services, QString windowID,
                                                                  CancellationToken token) {
    co_return co_await sendToWindow(services, Script::closeWindow, windowID, std::nullopt, std::move(token));
}

QCoro::Task<BrowserScriptResult> SafariActionHandler::closeTab(BrowserServices services, QString windowID,
                                                               qint64 tabIndex, CancellationToken token) {
    co_return co_await sendToWindow(services, Script::closeTab, windowID, tabIndex, std::move(token));
}

QCoro::Task<BrowserScriptResult> SafariActionHandler::reloadTab(BrowserServices services, QString windowID,
                                                                qint64 tabIndex, CancellationToken token) {
    co_return co_await sendToWindow(services, Script::reloadTab, windowID, tabIndex, std::move(token));
}

QCoro::Task<BrowserScriptResult>
SafariActionHandler::reloadActiveTab(BrowserServices services, QString windowID, CancellationToken token) {
    co_return co_await sendToWindow(services, Script::reloadActiveTab, windowID, std::nullopt,
                                    std::move(token));
}

QCoro::Task<BrowserScriptResult> SafariActionHandler::openNewPrivateWindow(BrowserServices services) {
    // The procedure takes no token: its waits cannot be interrupted and it runs to its end.
    const CancellationToken never;
    BrowserScriptRequest activation = safariRequest(Script::activateApplication);
    activation.activates = true;
    const BrowserScriptResult activated = co_await send(services, std::move(activation), never);
    if (!activated.apiSucceeded) {
        co_return activated;
    }
    co_await services.clock.sleep(kActivationPause);
    QSet<QString> known;
    const ChromeWindowSnapshotList before = co_await windowSnapshots(services, never);
    for (const ChromeWindowSnapshot& window : before.windows) {
        known.insert(window.id);
    }
    QList<RunningApplication> instances;
    for (const RunningApplication& application : services.workspace.runningApplications()) {
        if (application.bundleIdentifier == kSafariBundleIdentifier) {
            instances.append(application);
        }
    }
    const std::optional<RunningApplication> safari =
        RuleApplicationRuntimeSupport(services.workspace, services.clock)
            .frontmostRunningApplication(instances);
    if (!safari) {
        co_return notCompleted(false, std::nullopt, QStringLiteral("Safari is not running."));
    }
    const qint64 pressed = pressSafariNewPrivateWindowMenuItem(services.bridge, safari->processIdentifier);
    if (pressed != kBrowserElementSuccess) {
        co_return notCompleted(true, pressed,
                               QStringLiteral("Unable to press Safari's New Private Window menu item."));
    }
    for (int poll = 0; poll < kPrivateWindowPolls; ++poll) {
        co_await services.clock.sleep(kPrivateWindowPollPause);
        const ChromeWindowSnapshotList list = co_await windowSnapshots(services, never);
        if (!list.result.apiSucceeded) {
            co_return list.result;
        }
        for (const ChromeWindowSnapshot& window : list.windows) {
            if (!known.contains(window.id)) {
                co_return BrowserScriptResult{true, true, std::nullopt, std::nullopt, {window.id}};
            }
        }
    }
    co_return notCompleted(true, std::nullopt, QStringLiteral("Safari did not create a private window."));
}

RuleLoggerDetails SafariActionHandler::logDetails(const QString& operation,
                                                  const std::optional<BrowserScriptResult>& result,
                                                  const QString& status) {
    const bool succeeded = result && result->apiSucceeded;
    const V errorNumber = result && result->errorNumber ? V::integer(*result->errorNumber) : V::null();
    const V errorMessage = result && result->errorMessage ? V::string(*result->errorMessage) : V::null();
    return {
        {QStringLiteral("operation"), V::string(operation)},
        {QStringLiteral("apiCalled"), V::boolean(result && result->apiCalled)},
        {QStringLiteral("apiReturned"),
         V::object({{QStringLiteral("api"), V::string(latin("BrowserBridge.execute"))},
                    {QStringLiteral("returned"), V::string(succeeded ? latin("success") : latin("error"))},
                    {QStringLiteral("errorNumber"), errorNumber},
                    {QStringLiteral("errorMessage"), errorMessage}})},
        {QStringLiteral("target"), targetDetails()},
        {QStringLiteral("verification"), V::object({{QStringLiteral("status"), V::string(status)}})},
    };
}

QCoro::Task<ChromeResolvedURLRequest> SafariActionHandler::resolveURLRequest(RuleActionContext context) {
    try {
        co_return co_await resolveChromeURLRequest(std::move(context));
    } catch (const CancellationError&) {
        throw;
    } catch (const std::exception&) {
    }
    throw failure(latin("safari_url_resolution"), std::nullopt);
}

SafariActionError SafariActionHandler::processFailure(const QString& operation,
                                                      const RuleActionProcessResult* process,
                                                      const std::exception* sourceError) {
    RuleLoggerDetails details{
        {QStringLiteral("operation"), V::string(operation)},
        {QStringLiteral("apiCalled"), V::boolean(process != nullptr)},
        {QStringLiteral("apiReturned"), process ? process->logDetails() : V::string(latin("not_called"))},
        {QStringLiteral("target"), targetDetails()},
        {QStringLiteral("verification"),
         V::object({{QStringLiteral("status"), V::string(latin("javascript_not_executed"))}})},
    };
    if (sourceError != nullptr) {
        details.insert_or_assign(QStringLiteral("sourceError"),
                                 RuleLoggerErrorInfo::make(*sourceError).logDetails());
    }
    if (process != nullptr && process->standardError.contains(QStringLiteral("JavaScript from Apple Events"),
                                                              Qt::CaseInsensitive)) {
        return SafariActionError(
            latin("safari_javascript_from_apple_events_disabled"), std::move(details),
            QStringLiteral("Enable Develop > Allow JavaScript from Apple Events in Safari."));
    }
    return SafariActionError(operation + QStringLiteral("_failed"), std::move(details));
}

// The window actions.

QCoro::Task<std::optional<RuleComponentValue>>
SafariActionHandler::resolveFrontWindowValue(QString expectedWindowID, CancellationToken token) const {
    co_return co_await resolveFrontBrowserWindowValue(m_services, safariRequest(Script::readFrontWindowID),
                                                      kSafariBundleIdentifier, std::move(expectedWindowID),
                                                      std::move(token));
}

QCoro::Task<RuleActionExecutionResult> SafariActionHandler::switchWindow(Direction direction,
                                                                         CancellationToken token) const {
    const QString operation = latin("safari_switch_window");
    const ChromeWindowSnapshotList list = co_await windowSnapshots(m_services, token);
    const qsizetype count = list.windows.size();
    if (count == 0) {
        throw failure(operation, std::nullopt);
    }
    qsizetype current = 0;
    for (qsizetype at = 0; at < count; ++at) {
        if (list.windows[at].isFrontmost) {
            current = at;
            break;
        }
    }
    const qsizetype target =
        direction == Direction::next ? (current + 1 + count) % count : (current - 1 + count) % count;
    const QString targetID = list.windows[target].id;
    const BrowserScriptResult result = co_await selectWindow(m_services, targetID, token);
    if (!result.apiSucceeded || result.returnedValues.size() < 4 || result.returnedValues[0] != targetID ||
        result.returnedValues[1] != targetID) {
        throw failure(operation, result);
    }
    const std::optional<RuleComponentValue> window = co_await resolveFrontWindowValue(targetID, token);
    if (!window) {
        throw failure(operation, result);
    }
    const QString prefix = direction == Direction::next
                               ? QStringLiteral("action.safari-switch-next-window")
                               : QStringLiteral("action.safari-switch-previous-window");
    RuleComponentValue::Dictionary outputs =
        titleAndURL(prefix, result.returnedValues[2], result.returnedValues[3]);
    outputs.insert_or_assign(prefix + QStringLiteral(".window"), *window);
    co_return succeed(operation, result, std::move(outputs));
}

QCoro::Task<RuleActionExecutionResult>
SafariActionHandler::openNewWindowAction(RuleActionContext context) const {
    const QString operation = latin("safari_open_new_window");
    const CancellationToken token = context.cancellation;
    const ChromeResolvedURLRequest url = co_await resolveURLRequest(context);
    const BrowserScriptResult result = co_await openNewWindow(m_services, url.configuredURL, token);
    if (!result.apiSucceeded || result.returnedValues.isEmpty()) {
        throw failure(operation, result);
    }
    const std::optional<RuleComponentValue> window =
        co_await resolveFrontWindowValue(result.returnedValues.first(), token);
    if (!window) {
        throw failure(operation, result);
    }
    co_return succeed(operation, result, {{QStringLiteral("action.safari-open-new-window.window"), *window}});
}

QCoro::Task<RuleActionExecutionResult> SafariActionHandler::getCurrentWindow(CancellationToken token) const {
    const QString operation = latin("safari_get_current_window");
    const BrowserScriptResult result =
        co_await send(m_services, safariRequest(Script::readFrontWindow), token);
    const std::optional<double> left = returnedNumber(result, 3);
    const std::optional<double> top = returnedNumber(result, 4);
    const std::optional<double> right = returnedNumber(result, 5);
    const std::optional<double> bottom = returnedNumber(result, 6);
    if (!result.apiSucceeded || result.returnedValues.size() < 3 || !left || !top || !right || !bottom) {
        throw failure(operation, result);
    }
    const std::optional<ChromeResolvedWindow> window = resolveBrowserWindowValueByBounds(
        m_services, kSafariBundleIdentifier, *left, *top, *right - *left, *bottom - *top);
    if (!window) {
        throw failure(operation, result);
    }
    const QString prefix = QStringLiteral("action.safari-get-current-window");
    RuleComponentValue::Dictionary outputs =
        titleAndURL(prefix, result.returnedValues[1], result.returnedValues[2]);
    outputs.insert_or_assign(prefix + QStringLiteral(".window"), window->value);
    outputs.insert_or_assign(prefix + QStringLiteral(".window-x"),
                             RuleComponentValue::number(window->frame.x));
    outputs.insert_or_assign(prefix + QStringLiteral(".window-y"),
                             RuleComponentValue::number(window->frame.y));
    outputs.insert_or_assign(prefix + QStringLiteral(".window-width"),
                             RuleComponentValue::number(window->frame.width));
    outputs.insert_or_assign(prefix + QStringLiteral(".window-height"),
                             RuleComponentValue::number(window->frame.height));
    co_return succeed(operation, result, std::move(outputs));
}

QCoro::Task<RuleActionExecutionResult>
SafariActionHandler::closeCurrentWindow(CancellationToken token) const {
    const QString operation = latin("safari_close_current_window");
    const BrowserScriptResult result =
        co_await send(m_services, safariRequest(Script::closeFrontWindow), token);
    const std::optional<qint64> before = returnedInteger(result, 0);
    const std::optional<qint64> after = returnedInteger(result, 1);
    if (!result.apiSucceeded || !before || !after || *before != *after + 1) {
        throw failure(operation, result);
    }
    co_return succeed(operation, result, {});
}

// The tab actions.

QCoro::Task<RuleActionExecutionResult> SafariActionHandler::selectTab(Direction direction,
                                                                      CancellationToken token) const {
    const QString operation = latin("safari_select_tab");
    const QString name = direction == Direction::next ? latin("next") : latin("previous");
    BrowserScriptRequest made = safariRequest(Script::selectAdjacentTab);
    made.direction = name;
    const BrowserScriptResult result = co_await send(m_services, std::move(made), token);
    if (!result.apiSucceeded || result.returnedValues.size() <= 2) {
        throw failure(operation, result);
    }
    co_return succeed(operation, result,
                      titleAndURL(QStringLiteral("action.safari-select-") + name + QStringLiteral("-tab"),
                                  result.returnedValues[1], result.returnedValues[2]));
}

QCoro::Task<RuleActionExecutionResult>
SafariActionHandler::openNewTabAction(RuleActionContext context) const {
    const QString operation = latin("safari_open_new_tab");
    const ChromeResolvedURLRequest url = co_await resolveURLRequest(context);
    const BrowserScriptResult result =
        co_await openNewTab(m_services, std::nullopt, url.configuredURL, context.cancellation);
    const std::optional<qint64> before = returnedInteger(result, 0);
    const std::optional<qint64> after = returnedInteger(result, 1);
    if (!result.apiSucceeded || !before || !after || *after != *before + 1) {
        throw failure(operation, result);
    }
    co_return succeed(operation, result, {});
}

QCoro::Task<RuleActionExecutionResult>
SafariActionHandler::closeOrReloadCurrentTab(bool close, CancellationToken token) const {
    const QString operation = close ? latin("safari_close_current_tab") : latin("safari_reload_current_tab");
    // Built apart: a temporary chosen by a condition inside the awaited call is destroyed twice by
    // the compiler's coroutine code.
    BrowserScriptRequest made =
        close ? safariRequest(Script::closeFrontActiveTab) : safariRequest(Script::reloadFrontActiveTab);
    const BrowserScriptResult result = co_await send(m_services, std::move(made), token);
    if (!result.apiSucceeded) {
        throw failure(operation, result);
    }
    co_return succeed(operation, result, {},
                      close ? latin("safari_current_tab_closed") : latin("safari_current_tab_reloaded"));
}

QCoro::Task<RuleActionExecutionResult>
SafariActionHandler::navigateCurrentTab(RuleActionContext context) const {
    const QString operation = latin("safari_navigate_tab");
    const ChromeResolvedURLRequest url = co_await resolveURLRequest(context);
    if (url.configuredURL.isEmpty()) {
        throw failure(operation, std::nullopt);
    }
    BrowserScriptRequest made = safariRequest(Script::navigateActiveTab);
    made.url = url.configuredURL;
    const BrowserScriptResult result = co_await send(m_services, std::move(made), context.cancellation);
    if (!result.apiSucceeded || valueAt(result, 0).isEmpty()) {
        throw failure(operation, result);
    }
    co_return succeed(operation, result, {}, latin("safari_current_tab_navigated"));
}

QCoro::Task<RuleActionExecutionResult> SafariActionHandler::getCurrentTab(CancellationToken token) const {
    const QString operation = latin("safari_get_current_tab");
    const BrowserScriptResult result = co_await send(m_services, safariRequest(Script::readActiveTab), token);
    if (!result.apiSucceeded || result.returnedValues.size() <= 1) {
        throw failure(operation, result);
    }
    co_return succeed(operation, result,
                      titleAndURL(QStringLiteral("action.safari-get-current-tab"), result.returnedValues[0],
                                  result.returnedValues[1]));
}

// Run JavaScript.

QCoro::Task<RuleActionExecutionResult> SafariActionHandler::runJavaScript(RuleActionContext context) const {
    const QString operation = latin("safari_run_javascript");
    const CancellationToken token = context.cancellation;
    const RuleComponentValue* storedScript = context.configuration.value(QStringLiteral("script"));
    const RuleTextComposition composition = RuleTextComposition::fromComponentValue(
        storedScript != nullptr ? *storedScript : RuleComponentValue());
    if (storedScript == nullptr || composition.fragments.empty() ||
        !std::all_of(composition.fragments.begin(), composition.fragments.end(),
                     [](const RuleTextFragment& fragment) { return fragment.isConfigured(); })) {
        throw RuleActionExecutionError::missingRequiredParameter(m_key, QStringLiteral("script"));
    }
    const RuleComponentValue* storedTimeout = context.configuration.value(QStringLiteral("timeout"));
    const double* timeout = storedTimeout != nullptr ? storedTimeout->asNumber() : nullptr;
    if (timeout == nullptr || !std::isfinite(*timeout) || *timeout < kMinimumTimeout ||
        *timeout > kMaximumTimeout) {
        throw SafariRunJavaScriptConfigurationError();
    }
    const QList<RuleResolvedTextFragment> fragments = co_await resolveTextComposition(composition, context);
    // The test reads what the variables hold, not their quoted form; spaces are a script.
    if (joinedText(fragments).isEmpty()) {
        throw failure(operation, std::nullopt);
    }
    // Typed text is the program; a variable's value enters it only as a string literal.
    const QString source = composeJavaScriptSource(fragments);
    RuleActionProcessResult process;
    // The page's script travels as the AppleScript's argument, never inside its text.
    const QStringList arguments{source};
    try {
        process = co_await m_processes->runAppleScript(
            safari_scripts::runJavaScript(), arguments, kStandardOutputLimit,
            std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(*timeout)), token);
    } catch (const CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        throw processFailure(operation, nullptr, &error);
    }
    if (process.terminationStatus != 0 || process.terminationReason != u"exit" ||
        process.standardOutputTruncated || process.standardOutputReadError) {
        throw processFailure(operation, &process, nullptr);
    }
    QString text = process.standardOutput;
    const auto lineBreak = [](QChar c) {
        return c == u'\n' || c == u'\r';
    };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && lineBreak(text[start])) {
        ++start;
    }
    while (end > start && lineBreak(text[end - 1])) {
        --end;
    }
    text = text.mid(start, end - start);
    co_return succeed(
        operation, BrowserScriptResult{true, true, std::nullopt, std::nullopt, {text}},
        {{QStringLiteral("action.safari-run-javascript.result"), RuleComponentValue::string(text)}});
}

// The window and tab manager.

QCoro::Task<RuleActionExecutionResult>
SafariActionHandler::openWindowAndTabManager(CancellationToken token) const {
    const QString operation = latin("safari_window_tab_manager");
    const ChromeWindowSnapshotList list = co_await windowSnapshots(m_services, token);
    if (!list.result.apiSucceeded) {
        throw managerFailure(list.result, "snapshot_failed");
    }
    if (list.result.returnedValues.size() != 5 * list.windows.size()) {
        throw managerFailure(list.result, "snapshot_parse_failed");
    }
    if (m_picker == nullptr) {
        throw managerFailure(list.result, "failed");
    }
    const std::optional<ChromeWindowPickerSelection> choice =
        co_await m_picker->choose(list.windows, {}, BrowserWindowPickerBackend::safari, token);
    if (!choice) {
        // A picker closed by the run's stop is the stop, not the user's dismissal.
        token.throwIfCancelled();
        co_return RuleActionExecutionResult{
            {},
            logDetails(operation, std::nullopt, latin("cancelled")),
            RuleActionOutcome::cancelled({latin("safari_window_selection_cancelled"), {}})};
    }
    BrowserScriptResult result;
    if (choice->tabIndex) {
        result = co_await selectWindowTab(m_services, choice->windowID, *choice->tabIndex, token);
    } else {
        result = co_await selectWindow(m_services, choice->windowID, token);
    }
    if (!result.apiSucceeded || result.returnedValues.isEmpty()) {
        throw managerFailure(result, "failed");
    }
    const QStringList& values = result.returnedValues;
    const QString title = values.size() >= 2 ? values[values.size() - 2] : values.last();
    co_return succeed(
        operation, result,
        titleAndURL(QStringLiteral("action.safari-open-window-and-tab-manager"), title, values.last()),
        latin("safari_window_tab_manager_completed"));
}

} // namespace mivo
