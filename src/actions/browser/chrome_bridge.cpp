#include "actions/browser/chrome_bridge.h"

#include "actions/browser/chrome_action_errors.h"
#include "engine/applications/rule_application_runtime_support.h"
#include "engine/process/rule_action_process_result.h"
#include "platform/bounded_wait.h"
#include "platform/clock.h"
#include "platform/window_system.h"
#include "platform/workspace.h"

#include <QUrl>
#include <cmath>
#include <vector>

namespace mivo {

namespace {

using V = RuleLoggerLoggedValue;
using Operation = BrowserScriptOperation;
using namespace std::chrono_literals;

constexpr double kBoundsTolerance = 2.0;
constexpr int kFrontWindowAttempts = 5;
constexpr auto kFrontWindowPause = 50ms;

BrowserScriptRequest request(Operation operation) {
    BrowserScriptRequest made;
    made.browser = BrowserKind::chrome;
    made.operation = operation;
    return made;
}

/// A request addressed to one window, or none when the id is not one of the browser's.
std::optional<BrowserScriptRequest> windowRequest(Operation operation, const QString& windowID) {
    if (!isBrowserWindowIdentifier(windowID)) {
        return std::nullopt;
    }
    BrowserScriptRequest made = request(operation);
    made.windowID = windowID;
    return made;
}

QCoro::Task<BrowserScriptResult> sendIfAny(BrowserServices services, std::optional<BrowserScriptRequest> made,
                                           CancellationToken token) {
    if (!made) {
        token.throwIfCancelled();
        co_return BrowserScriptResult{};
    }
    co_return co_await executeChromeAppleScript(services, std::move(*made), std::move(token));
}

std::optional<BrowserScriptRequest> tabRequest(Operation operation, const QString& windowID,
                                               qint64 tabIndex) {
    std::optional<BrowserScriptRequest> made = windowRequest(operation, windowID);
    if (made) {
        made->tabIndex = tabIndex;
    }
    return made;
}

/// The frontmost running instance of the browser, else the one the runtime support prefers.
std::optional<RunningApplication> runningBrowser(BrowserServices services, const QString& bundleIdentifier) {
    QList<RunningApplication> instances;
    for (const RunningApplication& application : services.workspace.runningApplications()) {
        if (application.bundleIdentifier == bundleIdentifier) {
            instances.append(application);
        }
    }
    return RuleApplicationRuntimeSupport(services.workspace, services.clock)
        .frontmostRunningApplication(instances);
}

/// The browser's focused window when the browser is the frontmost application.
std::optional<ApplicationWindowSnapshot> frontBrowserWindow(BrowserServices services,
                                                            const QString& bundleIdentifier) {
    const std::optional<qint64> front = services.workspace.frontmostProcessIdentifier();
    if (!front) {
        return std::nullopt;
    }
    const std::optional<RunningApplication> application = runningApplication(services.workspace, *front);
    if (!application) {
        return std::nullopt;
    }
    std::optional<ApplicationWindowSnapshot> window =
        ApplicationWindowSnapshot::focusedWindow(services.windows, *application);
    if (!window || window->bundleIdentifier != bundleIdentifier) {
        return std::nullopt;
    }
    return window;
}

/// The application whose windows are Chrome's: the desktop entry of the browser that serves the
/// kind where the bridge names one (Linux: google-chrome or chromium), else Chrome's own identifier.
QString chromeApplicationIdentifier(BrowserServices services) {
    const BrowserConnection connection = services.bridge.connection(BrowserKind::chrome);
    QString entry = connection.desktopEntryID;
    if (connection.state == BrowserConnection::State::noBrowser || entry.isEmpty()) {
        return kGoogleChromeBundleIdentifier;
    }
    if (entry.endsWith(QStringLiteral(".desktop"))) {
        entry.chop(8);
    }
    return entry;
}

} // namespace

QCoro::Task<void> requireChromeExtension(BrowserServices services, QString operation,
                                         CancellationToken token) {
    token.throwIfCancelled();
    const std::optional<QString> missing =
        co_await services.bridge.awaitExtension(BrowserKind::chrome, token);
    if (!missing) {
        co_return;
    }
    throw ChromeExtensionUnavailableError(
        QStringLiteral("chrome_extension_unavailable"),
        {{QStringLiteral("operation"), V::string(operation)},
         {QStringLiteral("apiCalled"), V::boolean(false)},
         {QStringLiteral("apiReturned"), V::string(QStringLiteral("not_called"))},
         {QStringLiteral("verification"),
          V::object({{QStringLiteral("status"), V::string(QStringLiteral("extension_unavailable"))}})}},
        *missing);
}

QCoro::Task<BrowserScriptResult>
executeChromeAppleScript(BrowserServices services, BrowserScriptRequest request, CancellationToken token) {
    token.throwIfCancelled();
    co_return co_await awaitCancellable(services.bridge.execute(std::move(request)), services.clock, token);
}

QCoro::Task<ChromeWindowSnapshotList> loadChromeWindowSnapshots(BrowserServices services,
                                                                CancellationToken token) {
    ChromeWindowSnapshotList list;
    list.result =
        co_await executeChromeAppleScript(services, request(Operation::listWindows), std::move(token));
    list.windows = parseChromeWindowSnapshots(list.result);
    co_return list;
}

QCoro::Task<QList<ChromeTabSnapshot>> loadChromeTabSnapshots(BrowserServices services, QString windowID,
                                                             CancellationToken token) {
    const BrowserScriptResult result =
        co_await sendIfAny(services, windowRequest(Operation::listTabs, windowID), std::move(token));
    co_return parseChromeTabSnapshots(result, windowID);
}

QCoro::Task<QList<ChromeTabSnapshot>> loadChromeTabSnapshotsForWindows(BrowserServices services,
                                                                       QList<ChromeWindowSnapshot> windows,
                                                                       CancellationToken token) {
    // Tasks start as they are made, so every window's request is under way before the first is
    // awaited; awaiting in list order keeps the windows' order whatever order they end in.
    std::vector<QCoro::Task<QList<ChromeTabSnapshot>>> loads;
    loads.reserve(std::size_t(windows.size()));
    for (const ChromeWindowSnapshot& window : windows) {
        loads.push_back(loadChromeTabSnapshots(services, window.id, token));
    }
    QList<ChromeTabSnapshot> tabs;
    for (auto& load : loads) {
        tabs.append(co_await std::move(load));
    }
    co_return tabs;
}

QCoro::Task<BrowserScriptResult> openChromeWindow(BrowserServices services, QString mode, QString url,
                                                  bool activate, CancellationToken token) {
    BrowserScriptRequest made = request(Operation::openWindow);
    made.windowMode = mode;
    made.url = url.isEmpty() ? std::nullopt : std::optional<QString>(url);
    made.activates = activate;
    co_return co_await executeChromeAppleScript(services, std::move(made), std::move(token));
}

QCoro::Task<BrowserScriptResult> openChromeTab(BrowserServices services, std::optional<QString> windowID,
                                               QString url, CancellationToken token) {
    if (windowID && !isBrowserWindowIdentifier(*windowID)) {
        token.throwIfCancelled();
        co_return BrowserScriptResult{};
    }
    BrowserScriptRequest made = request(Operation::openTab);
    made.windowID = windowID;
    made.url = url.isEmpty() ? std::nullopt : std::optional<QString>(url);
    co_return co_await executeChromeAppleScript(services, std::move(made), std::move(token));
}

QCoro::Task<BrowserScriptResult> closeChromeWindow(BrowserServices services, QString windowID,
                                                   CancellationToken token) {
    co_return co_await sendIfAny(services, windowRequest(Operation::closeWindow, windowID), std::move(token));
}

QCoro::Task<BrowserScriptResult> closeChromeTab(BrowserServices services, QString windowID, qint64 tabIndex,
                                                CancellationToken token) {
    co_return co_await sendIfAny(services, tabRequest(Operation::closeTab, windowID, tabIndex),
                                 std::move(token));
}

QCoro::Task<BrowserScriptResult> reloadChromeTab(BrowserServices services, QString windowID, qint64 tabIndex,
                                                 CancellationToken token) {
    co_return co_await sendIfAny(services, tabRequest(Operation::reloadTab, windowID, tabIndex),
                                 std::move(token));
}

QCoro::Task<BrowserScriptResult> reloadChromeActiveTab(BrowserServices services, QString windowID,
                                                       CancellationToken token) {
    co_return co_await sendIfAny(services, windowRequest(Operation::reloadActiveTab, windowID),
                                 std::move(token));
}

QCoro::Task<BrowserScriptResult> selectChromeWindow(BrowserServices services, QString windowID,
                                                    CancellationToken token) {
    std::optional<BrowserScriptRequest> made = windowRequest(Operation::selectWindow, windowID);
    if (made) {
        made->activates = true;
    }
    co_return co_await sendIfAny(services, std::move(made), std::move(token));
}

QCoro::Task<BrowserScriptResult> selectChromeWindowTab(BrowserServices services, QString windowID,
                                                       qint64 tabIndex, CancellationToken token) {
    std::optional<BrowserScriptRequest> made = tabRequest(Operation::selectWindowTab, windowID, tabIndex);
    if (made) {
        made->activates = true;
    }
    co_return co_await sendIfAny(services, std::move(made), std::move(token));
}

QCoro::Task<BrowserScriptResult> readChromeWindowMode(BrowserServices services, QString windowID,
                                                      CancellationToken token) {
    co_return co_await sendIfAny(services, windowRequest(Operation::readWindowMode, windowID),
                                 std::move(token));
}

QCoro::Task<std::optional<RuleComponentValue>>
resolveFrontBrowserWindowValue(BrowserServices services, BrowserScriptRequest frontWindowRequest,
                               QString bundleIdentifier, QString expectedWindowID, CancellationToken token) {
    for (int attempt = 0; attempt < kFrontWindowAttempts; ++attempt) {
        if (attempt > 0) {
            co_await services.clock.sleep(kFrontWindowPause, token);
        }
        token.throwIfCancelled();
        const BrowserScriptResult result =
            co_await executeChromeAppleScript(services, frontWindowRequest, token);
        if (!result.apiSucceeded || result.returnedValues.isEmpty() ||
            result.returnedValues.first() != expectedWindowID) {
            continue;
        }
        if (const std::optional<ApplicationWindowSnapshot> window =
                frontBrowserWindow(services, bundleIdentifier)) {
            co_return window->payloadValues();
        }
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<RuleComponentValue>>
resolveFrontChromeWindowValue(BrowserServices services, QString expectedWindowID, CancellationToken token) {
    co_return co_await resolveFrontBrowserWindowValue(services, request(Operation::readFrontWindowID),
                                                      chromeApplicationIdentifier(services),
                                                      std::move(expectedWindowID), std::move(token));
}

std::optional<ChromeResolvedWindow> resolveBrowserWindowValueByBounds(BrowserServices services,
                                                                      const QString& bundleIdentifier,
                                                                      double x, double y, double width,
                                                                      double height) {
    const std::optional<RunningApplication> browser = runningBrowser(services, bundleIdentifier);
    if (!browser) {
        return std::nullopt;
    }
    const std::optional<ApplicationWindowSnapshot> window =
        ApplicationWindowSnapshot::focusedWindow(services.windows, *browser);
    if (!window) {
        return std::nullopt;
    }
    const ApplicationWindowFrame& frame = window->frame;
    const auto near = [](double a, double b) {
        return std::abs(a - b) <= kBoundsTolerance;
    };
    if (!near(frame.x, x) || !near(frame.y, y) || !near(frame.width, width) || !near(frame.height, height)) {
        return std::nullopt;
    }
    return ChromeResolvedWindow{window->payloadValues(), window->windowTitle, frame};
}

std::optional<ChromeResolvedWindow> resolveChromeWindowValueByBounds(BrowserServices services, double x,
                                                                     double y, double width, double height) {
    return resolveBrowserWindowValueByBounds(services, chromeApplicationIdentifier(services), x, y, width,
                                             height);
}

QCoro::Task<ChromeResolvedURLRequest> resolveChromeURLRequest(RuleActionContext context) {
    const RuleComponentValue* stored = context.configuration.value(QStringLiteral("url"));
    const RuleTextComposition composition =
        RuleTextComposition::fromComponentValue(stored != nullptr ? *stored : RuleComponentValue());
    const QList<RuleResolvedTextFragment> fragments = co_await resolveTextComposition(composition, context);
    const QString trimmed = joinedText(fragments).trimmed();
    ChromeResolvedURLRequest resolved;
    resolved.inputLength = characterCount(trimmed);
    resolved.fragmentCount = fragments.size();
    if (trimmed.isEmpty()) {
        co_return resolved;
    }
    const QUrl url(trimmed, QUrl::TolerantMode);
    const bool fromVariable = std::any_of(fragments.begin(), fragments.end(), [](const auto& fragment) {
        return fragment.source == RuleTextFragmentSource::variable;
    });
    // A script URL that a variable helped to write would run the variable's text in the page.
    const bool scriptFromVariable = fromVariable && url.scheme() == u"javascript";
    if (!url.isValid() || url.scheme().isEmpty() || scriptFromVariable) {
        resolved.invalidURLIgnored = true;
        co_return resolved;
    }
    resolved.configuredURL = trimmed;
    co_return resolved;
}

RuleLoggerLoggedValue chromeAPIReturnedDetails(const BrowserScriptResult& result) {
    V::Object details{
        {QStringLiteral("api"), V::string(QStringLiteral("BrowserBridge.execute"))},
        {QStringLiteral("returned"),
         V::string(result.apiSucceeded ? QStringLiteral("success") : QStringLiteral("error"))},
        {QStringLiteral("errorNumber"), result.errorNumber ? V::integer(*result.errorNumber) : V::null()},
    };
    // Where Chromium serves Chrome's actions, the log says so.
    if (!result.answeredBy.isEmpty()) {
        details.emplace(QStringLiteral("browser"), V::string(result.answeredBy));
    }
    return V::object(std::move(details));
}

RuleLoggerLoggedValue chromeResolutionFailureDetails(const RuleTextCompositionResolutionError& error) {
    using Case = RuleTextCompositionResolutionError::Case;
    V::Object details{{QStringLiteral("fragmentIndex"), V::integer(error.index())}};
    const auto variableKey = [&] {
        return V::string(error.variable() ? error.variable()->reference.key : QString());
    };
    switch (error.kind()) {
    case Case::sourceUnavailable:
        details.emplace(QStringLiteral("resolution"), V::string(QStringLiteral("source_unavailable")));
        break;
    case Case::permissionUnavailable:
        details.emplace(QStringLiteral("resolution"), V::string(QStringLiteral("permission_unavailable")));
        details.emplace(QStringLiteral("variableKey"), variableKey());
        details.emplace(QStringLiteral("permission"),
                        error.permission() ? V::string(rawValue(error.permission()->requirement))
                                           : V::null());
        details.emplace(QStringLiteral("permissionStatus"),
                        error.permission() ? V::string(caseName(error.permission()->status)) : V::null());
        break;
    case Case::valueTypeMismatch:
        details.emplace(QStringLiteral("resolution"), V::string(QStringLiteral("value_type_mismatch")));
        details.emplace(QStringLiteral("variableKey"), variableKey());
        details.emplace(QStringLiteral("expectedValueType"),
                        error.variable() ? V::string(rawName(error.variable()->schema.valueType))
                                         : V::null());
        details.emplace(QStringLiteral("actualValueType"),
                        error.value() ? V::string(error.value()->typeName()) : V::null());
        break;
    case Case::unsupportedValueType:
        details.emplace(QStringLiteral("resolution"), V::string(QStringLiteral("unsupported_value_type")));
        details.emplace(QStringLiteral("declaredValueType"),
                        error.declaredValueType() ? V::string(*error.declaredValueType()) : V::null());
        details.emplace(QStringLiteral("actualValueType"),
                        error.value() ? V::string(error.value()->typeName()) : V::null());
        break;
    }
    return V::object(std::move(details));
}

RuleLoggerLoggedValue chromeTargetDetails(RuleLoggerLoggedValue::Object extra) {
    extra.insert_or_assign(QStringLiteral("application"), V::string(kGoogleChromeName));
    extra.insert_or_assign(QStringLiteral("bundleIdentifier"), V::string(kGoogleChromeBundleIdentifier));
    return V::object(std::move(extra));
}

} // namespace mivo
