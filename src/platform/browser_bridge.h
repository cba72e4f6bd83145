#pragma once

#include "platform/cancellation_token.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <variant>

namespace mivo {

/// The browsers whose windows and tabs rules drive.
enum class BrowserKind { chrome, safari };

/// What a request to a browser does. A backend answers from the operation and the request's
/// values alone (the extension on Linux, its own model of the browser in the simulated one), so
/// every distinct request has its own operation. The values listed are Google Chrome's; Safari's
/// answers take their own, simpler forms (`SimulatedBrowserBridge` gives both).
enum class BrowserScriptOperation {
    /// Five values per window: id, position, active tab title and URL, "true" for the front one.
    listWindows,
    /// Five values per tab of `windowID`: id, index, title, URL, "true" for the active one.
    listTabs,
    /// A new window in `windowMode`, with `url` when given; answers its id.
    openWindow,
    /// A new tab in `windowID` (none: the first window) with `url` when given; answers the tab
    /// count before, after and the new tab's id.
    openTab,
    closeWindow,
    closeTab,
    reloadTab,
    reloadActiveTab,
    readWindowMode,
    /// `windowID` to the front (activating the browser); answers its id, the front window's id,
    /// the active tab's title and URL.
    selectWindow,
    /// As selectWindow, making tab `tabIndex` active; the active index comes third.
    selectWindowTab,
    /// The front window's id.
    readFrontWindowID,
    /// The front window's id, active tab title and URL, and its bounds (left, top, right, bottom).
    readFrontWindow,
    /// Closes the front window; answers the window count before and after and whether it still
    /// exists.
    closeFrontWindow,
    /// `windowID` to the front, then activation; answers its id and the active tab's title and URL.
    raiseWindow,
    /// Raises "No ... window is available." on the browser's side.
    reportNoWindow,
    /// The neighbour (`direction` "next" or "previous", wrapping) of the front window's active
    /// tab made active; answers its title and URL, the index before, the target and the
    /// active index after.
    selectAdjacentTab,
    /// The front window's active tab: title, URL and three "true"/"false" checks that nothing
    /// changed while it was read.
    readActiveTab,
    /// The front window's active tab to `url`; answers "navigation_requested" and the URL read
    /// back.
    navigateActiveTab,
    /// Reloads the front window's active tab; answers "reload_requested" and whether it is
    /// still the active tab.
    reloadFrontActiveTab,
    /// Closes the front window's active tab; answers the tab count before and after and whether
    /// the window still exists.
    closeFrontActiveTab,
    /// Brings the browser to the front; answers nothing.
    activateApplication,
    /// Runs `javascript` (a page-side envelope that answers JSON text) in the front window's
    /// active tab; answers that text. Only a bridge that `runsJavaScript` takes it.
    runJavaScript,
};

/// One request to a browser: what it does and the values it needs.
struct BrowserScriptRequest {
    BrowserKind browser = BrowserKind::chrome;
    BrowserScriptOperation operation = BrowserScriptOperation::listWindows;
    std::optional<QString> windowID{};
    std::optional<qint64> tabIndex{};
    std::optional<QString> windowMode{};
    std::optional<QString> url{};
    std::optional<QString> direction{};
    bool activates = false;
    /// The page's script of runJavaScript.
    std::optional<QString> javascript{};

    friend bool operator==(const BrowserScriptRequest&, const BrowserScriptRequest&) = default;
};

/// The error numbers a failed runJavaScript is read by, beside the browsers' own: the tab it ran
/// in closed, its window closed, or the browser does not let the extension run page scripts
/// (its "Allow User Scripts" switch is off).
inline constexpr qint64 kBrowserScriptTabClosed = -2751;
inline constexpr qint64 kBrowserScriptWindowClosed = -2752;
inline constexpr qint64 kBrowserScriptUserScriptsOff = -2753;
/// The number of a request whose connection went before its answer came: the browser closed.
inline constexpr qint64 kBrowserScriptConnectionLost = -609;

/// How one script went.
struct BrowserScriptResult {
    /// The script was handed to the browser.
    bool apiCalled = false;
    /// It came back without error.
    bool apiSucceeded = false;
    std::optional<qint64> errorNumber{};
    std::optional<QString> errorMessage{};
    /// The texts of the returned value, one per list item (a plain value is one text).
    QStringList returnedValues{};
    /// The browser that answered, where more than one serves a kind ("Chromium"); else empty.
    QString answeredBy{};

    friend bool operator==(const BrowserScriptResult&, const BrowserScriptResult&) = default;
};

/// One element of a running application's accessibility tree (its menu bar, a menu, an item), as
/// the bridge names it. Valid for as long as the bridge keeps the tree.
struct BrowserElement {
    qint64 id = 0;
    friend bool operator==(const BrowserElement&, const BrowserElement&) = default;
};

/// The value of one element attribute: none (the attribute holds nothing), an element, a text, a
/// number or a list of elements.
using BrowserElementValue =
    std::variant<std::monostate, BrowserElement, QString, double, QList<BrowserElement>>;

/// What reading one attribute answered: an error code (0 when it was read) and the value.
struct BrowserElementAttribute {
    qint64 errorCode = 0;
    BrowserElementValue value{};
};

/// The accessibility error codes the element calls answer.
inline constexpr qint64 kBrowserElementSuccess = 0;
/// The element cannot be reached (no accessibility service for it).
inline constexpr qint64 kBrowserElementCannotComplete = -25204;
/// The attribute or element holds no value.
inline constexpr qint64 kBrowserElementNoValue = -25212;

/// How a browser is connected to Mivo, for the permissions page and the browser actions' errors.
struct BrowserConnection {
    enum class State {
        /// No browser of this kind is installed (or the platform drives none).
        noBrowser,
        /// The browser is installed; no profile of it holds Mivo's extension.
        extensionMissing,
        /// A profile holds the extension, switched off.
        extensionOff,
        /// A profile holds the extension, switched on, and it has not connected (the browser is
        /// closed, or its extension has not started yet).
        extensionInstalled,
        /// The extension is connected and answers.
        connected,
    };
    State state = State::noBrowser;
    /// The browser that serves the kind ("Google Chrome", "Chromium"); empty with noBrowser.
    QString browserName{};
    /// Its desktop entry ("google-chrome.desktop", "chromium.desktop").
    QString desktopEntryID{};
    /// The folder holding the extension, which the browser's extensions page loads.
    QString extensionFolder{};

    /// The browser's application id: its desktop entry without ".desktop", as the workspace
    /// names running and installed applications ("chromium"); empty with noBrowser.
    QString applicationID() const {
        QString id = desktopEntryID;
        if (id.endsWith(QLatin1String(".desktop"))) {
            id.chop(int(sizeof(".desktop") - 1));
        }
        return id;
    }

    friend bool operator==(const BrowserConnection&, const BrowserConnection&) = default;
};

/// Sends scripts to the browsers.
///
/// A sent script cannot be withdrawn, so `execute` takes no token: callers race it against their
/// own and leave it to finish. Never throws; every problem (no such browser, refused access, a
/// script error) is in the result. Main thread.
class BrowserBridge {
public:
    virtual ~BrowserBridge() = default;
    virtual QCoro::Task<BrowserScriptResult> execute(BrowserScriptRequest request) = 0;

    // A browser's own accessibility tree, where a menu item is found and pressed. The calls answer
    // at once from the tree the bridge holds.

    /// The application element of process `processIdentifier`.
    virtual BrowserElement applicationElement(qint64 processIdentifier) = 0;
    /// How long calls to `element`'s application may take before they give up.
    virtual qint64 setMessagingTimeout(BrowserElement element, double seconds) = 0;
    virtual BrowserElementAttribute copyAttribute(BrowserElement element, const QString& attribute) = 0;
    /// Performs `action` ("AXPress") on `element`; answers its error code.
    virtual qint64 performAction(BrowserElement element, const QString& action) = 0;

    /// How `browser` is connected now. Answers at once from what the bridge knows.
    virtual BrowserConnection connection(BrowserKind) const { return {}; }
    /// `observer` runs (main thread) whenever a connection's state changes; one observer.
    virtual void setConnectionObserver(std::function<void()> observer) { (void)observer; }
    /// Reads anew, off the main thread, which browsers are installed and whether their profiles
    /// hold the extension; a change reaches the observer.
    virtual void refreshInstallation() {}
    /// Completes once the first reading of the installation is in.
    virtual QCoro::Task<void> installationRead() { co_return; }
    /// Waits, bounded, for `browser`'s extension to connect: none once it is connected, else the
    /// sentence that says why it is not and what to do. Throws CancellationError on `token`.
    virtual QCoro::Task<std::optional<QString>> awaitExtension(BrowserKind browser, CancellationToken token) {
        (void)browser;
        (void)token;
        co_return std::nullopt;
    }
    /// How a start of a browser went: the started process's id, or the sentence why none started.
    using Start = std::variant<qint64, QString>;
    /// Starts the browser that serves `browser`, without bringing it forward, where the bridge
    /// starts it itself (none: the workspace is to start it). When it ends before its extension
    /// connected, `awaitExtension` says so at once, with what it said. While a start is under
    /// way, a call starts nothing and answers the process being started; every `awaitExtension`
    /// meanwhile answers that start's outcome.
    virtual std::optional<Start> startBrowser(BrowserKind browser) {
        (void)browser;
        return std::nullopt;
    }
    /// Whether the bridge runs page JavaScript itself (runJavaScript); otherwise it goes to the
    /// browser as a script of the system's script host.
    virtual bool runsJavaScript() const { return false; }
};

} // namespace mivo
