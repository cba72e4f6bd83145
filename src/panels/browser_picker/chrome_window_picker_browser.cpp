#include "panels/browser_picker/chrome_window_picker_browser.h"

#include "actions/browser/chrome_bridge.h"
#include "actions/browser/safari_action_handler.h"

namespace mivo::chrome_window_picker_browser {

namespace {
bool isChrome(BrowserWindowPickerBackend browser) { return browser == BrowserWindowPickerBackend::chrome; }
} // namespace

QCoro::Task<QList<ChromeWindowSnapshot>>
readWindows(BrowserServices services, BrowserWindowPickerBackend browser, CancellationToken token) {
    // Not a conditional over two awaits: GCC 12 destroys its result twice.
    if (isChrome(browser)) {
        ChromeWindowSnapshotList list = co_await loadChromeWindowSnapshots(services, token);
        co_return list.windows;
    }
    ChromeWindowSnapshotList list = co_await SafariActionHandler::windowSnapshots(services, token);
    co_return list.windows;
}

QCoro::Task<QList<ChromeTabSnapshot>> readTabs(BrowserServices services, BrowserWindowPickerBackend browser,
                                               QString windowID, CancellationToken token) {
    if (isChrome(browser)) {
        co_return co_await loadChromeTabSnapshots(services, windowID, token);
    }
    co_return co_await SafariActionHandler::windowTabSnapshots(services, windowID, token);
}

QCoro::Task<QList<ChromeTabSnapshot>> readTabsOfWindows(BrowserServices services,
                                                        BrowserWindowPickerBackend browser,
                                                        QList<ChromeWindowSnapshot> windows,
                                                        CancellationToken token) {
    if (isChrome(browser)) {
        co_return co_await loadChromeTabSnapshotsForWindows(services, windows, token);
    }
    co_return co_await SafariActionHandler::tabSnapshots(services, windows, token);
}

QCoro::Task<BrowserScriptResult> closeTab(BrowserServices services, BrowserWindowPickerBackend browser,
                                          QString windowID, qint64 index, CancellationToken token) {
    if (isChrome(browser)) {
        co_return co_await closeChromeTab(services, windowID, index, token);
    }
    co_return co_await SafariActionHandler::closeTab(services, windowID, index, token);
}

QCoro::Task<BrowserScriptResult> closeWindow(BrowserServices services, BrowserWindowPickerBackend browser,
                                             QString windowID, CancellationToken token) {
    if (isChrome(browser)) {
        co_return co_await closeChromeWindow(services, windowID, token);
    }
    co_return co_await SafariActionHandler::closeWindow(services, windowID, token);
}

QCoro::Task<BrowserScriptResult> reloadTab(BrowserServices services, BrowserWindowPickerBackend browser,
                                           QString windowID, qint64 index, CancellationToken token) {
    if (isChrome(browser)) {
        co_return co_await reloadChromeTab(services, windowID, index, token);
    }
    co_return co_await SafariActionHandler::reloadTab(services, windowID, index, token);
}

QCoro::Task<BrowserScriptResult> reloadVisibleTab(BrowserServices services,
                                                  BrowserWindowPickerBackend browser, QString windowID,
                                                  CancellationToken token) {
    if (isChrome(browser)) {
        co_return co_await reloadChromeActiveTab(services, windowID, token);
    }
    co_return co_await SafariActionHandler::reloadActiveTab(services, windowID, token);
}

QCoro::Task<BrowserScriptResult> openWindow(BrowserServices services, BrowserWindowPickerBackend browser,
                                            bool isPrivate, CancellationToken token) {
    if (isChrome(browser)) {
        co_return co_await openChromeWindow(
            services, isPrivate ? QStringLiteral("incognito") : QStringLiteral("normal"), QString(), true,
            token);
    }
    if (isPrivate) {
        // Runs to its end once started; the caller looks at its token afterwards.
        co_return co_await SafariActionHandler::openNewPrivateWindow(services);
    }
    co_return co_await SafariActionHandler::openNewWindow(services, QString(), token);
}

QCoro::Task<BrowserScriptResult> openTab(BrowserServices services, BrowserWindowPickerBackend browser,
                                         QString windowID, CancellationToken token) {
    if (isChrome(browser)) {
        co_return co_await openChromeTab(services, windowID, QString(), token);
    }
    co_return co_await SafariActionHandler::openNewTab(services, windowID, QString(), token);
}

} // namespace mivo::chrome_window_picker_browser
