#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mivo {

/// The browsers whose windows and tabs rules drive.
enum class BrowserKind { chrome, safari };

/// What a script sent to a browser does. The backend that cannot run the script text answers
/// the operation from its own model of the browser (the simulated one), so every distinct
/// script has its own operation.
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
};

/// One script for a browser: what it does, the values put into it, and its whole text.
struct BrowserScriptRequest {
    BrowserKind browser = BrowserKind::chrome;
    BrowserScriptOperation operation = BrowserScriptOperation::listWindows;
    std::optional<QString> windowID{};
    std::optional<qint64> tabIndex{};
    std::optional<QString> windowMode{};
    std::optional<QString> url{};
    std::optional<QString> direction{};
    bool activates = false;
    /// The script as sent.
    QString script{};

    friend bool operator==(const BrowserScriptRequest&, const BrowserScriptRequest&) = default;
};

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

    friend bool operator==(const BrowserScriptResult&, const BrowserScriptResult&) = default;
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
};

} // namespace mivo
