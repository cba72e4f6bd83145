#pragma once

#include "actions/browser/browser_bridge_results.h"
#include "actions/browser/browser_services.h"
#include "engine/actions/rule_action_handler.h"
#include "engine/actions/rule_text_composition_resolution.h"
#include "engine/common_variables/application_window_snapshot.h"

#include <optional>
#include <qcoro/qcorotask.h>

namespace mivo {

/// A Google Chrome window matched to the desktop's window: its window value, title and frame.
struct ChromeResolvedWindow {
    RuleComponentValue value;
    QString title;
    ApplicationWindowFrame frame;
    friend bool operator==(const ChromeResolvedWindow&, const ChromeResolvedWindow&) = default;
};

/// The window list script's result and the windows read from it.
struct ChromeWindowSnapshotList {
    BrowserScriptResult result;
    QList<ChromeWindowSnapshot> windows;
};

// The operations on Google Chrome. Each sends one request through the bridge and waits for it
// until `token` fires, then throws CancellationError; the request already sent is left to run.
// A window id that is not ASCII digits is never sent: the call then answers `apiCalled` false
// without sending anything. Main thread.

/// Waits, as the bridge bounds it, for the extension that serves Chrome to connect (an action's
/// first step); throws ChromeExtensionUnavailableError, its details logged for `operation`,
/// with the bridge's sentence when it does not.
QCoro::Task<void> requireChromeExtension(BrowserServices services, QString operation,
                                         CancellationToken token);

/// Sends `request` (its browser, operation and values set) and waits for the answer.
QCoro::Task<BrowserScriptResult>
executeChromeAppleScript(BrowserServices services, BrowserScriptRequest request, CancellationToken token);

QCoro::Task<ChromeWindowSnapshotList> loadChromeWindowSnapshots(BrowserServices services,
                                                                CancellationToken token);
/// Empty when the script did not succeed.
QCoro::Task<QList<ChromeTabSnapshot>> loadChromeTabSnapshots(BrowserServices services, QString windowID,
                                                             CancellationToken token);
/// The tabs of every window, window after window in the order given; the requests run at once.
QCoro::Task<QList<ChromeTabSnapshot>> loadChromeTabSnapshotsForWindows(BrowserServices services,
                                                                       QList<ChromeWindowSnapshot> windows,
                                                                       CancellationToken token);
/// `mode` is "normal" or "incognito"; answers the new window's id first.
QCoro::Task<BrowserScriptResult> openChromeWindow(BrowserServices services, QString mode, QString url,
                                                  bool activate, CancellationToken token);
/// No window id: the first window. Answers the tab count before, after and the new tab's id.
QCoro::Task<BrowserScriptResult> openChromeTab(BrowserServices services, std::optional<QString> windowID,
                                               QString url, CancellationToken token);
QCoro::Task<BrowserScriptResult> closeChromeWindow(BrowserServices services, QString windowID,
                                                   CancellationToken token);
QCoro::Task<BrowserScriptResult> closeChromeTab(BrowserServices services, QString windowID, qint64 tabIndex,
                                                CancellationToken token);
QCoro::Task<BrowserScriptResult> reloadChromeTab(BrowserServices services, QString windowID, qint64 tabIndex,
                                                 CancellationToken token);
QCoro::Task<BrowserScriptResult> reloadChromeActiveTab(BrowserServices services, QString windowID,
                                                       CancellationToken token);
QCoro::Task<BrowserScriptResult> selectChromeWindow(BrowserServices services, QString windowID,
                                                    CancellationToken token);
QCoro::Task<BrowserScriptResult> selectChromeWindowTab(BrowserServices services, QString windowID,
                                                       qint64 tabIndex, CancellationToken token);
QCoro::Task<BrowserScriptResult> readChromeWindowMode(BrowserServices services, QString windowID,
                                                      CancellationToken token);

/// The window value of the browser's focused window once `frontWindowRequest` answers
/// `expectedWindowID` first and the browser (`bundleIdentifier`) is the frontmost application:
/// five tries 50 ms apart on the clock; none after the last. Throws CancellationError.
QCoro::Task<std::optional<RuleComponentValue>>
resolveFrontBrowserWindowValue(BrowserServices services, BrowserScriptRequest frontWindowRequest,
                               QString bundleIdentifier, QString expectedWindowID, CancellationToken token);
/// The focused window of the running browser (`bundleIdentifier`; the frontmost instance when there
/// are several) when each of its frame's values is within 2 of the given bounds.
std::optional<ChromeResolvedWindow> resolveBrowserWindowValueByBounds(BrowserServices services,
                                                                      const QString& bundleIdentifier,
                                                                      double x, double y, double width,
                                                                      double height);

/// The window value of Chrome's focused window once Chrome's front window is `expectedWindowID`
/// and Chrome is the frontmost application: five tries 50 ms apart on the clock; none after the
/// last. Throws CancellationError.
QCoro::Task<std::optional<RuleComponentValue>>
resolveFrontChromeWindowValue(BrowserServices services, QString expectedWindowID, CancellationToken token);

/// The focused window of the running Chrome (the frontmost instance when there are several) when
/// each of its frame's values is within 2 of the given bounds.
std::optional<ChromeResolvedWindow> resolveChromeWindowValueByBounds(BrowserServices services, double x,
                                                                     double y, double width, double height);

/// The action's "url" composition resolved, joined and trimmed. A text without a scheme is not
/// a URL; neither is a "javascript:" text that a variable helped to make (a variable's value
/// must not become a script in the user's page). Throws RuleTextCompositionResolutionError and
/// CancellationError.
QCoro::Task<ChromeResolvedURLRequest> resolveChromeURLRequest(RuleActionContext context);

/// {"api", "returned" ("success" or "error"), "errorNumber" (or null)}.
RuleLoggerLoggedValue chromeAPIReturnedDetails(const BrowserScriptResult& result);
/// The object that describes a failed resolution: "resolution", "fragmentIndex" and the case's
/// own keys.
RuleLoggerLoggedValue chromeResolutionFailureDetails(const RuleTextCompositionResolutionError& error);
/// {"application": "Google Chrome", "bundleIdentifier": "com.google.Chrome"}, with `extra` members.
RuleLoggerLoggedValue chromeTargetDetails(RuleLoggerLoggedValue::Object extra = {});

} // namespace mivo
