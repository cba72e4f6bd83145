#pragma once

#include "actions/browser/browser_bridge_results.h"
#include "actions/browser/browser_services.h"
#include "actions/browser/chrome_window_picker_presenter.h"
#include "platform/cancellation_token.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

/// The browser operations the picker runs while it is up, for either browser. Each throws
/// CancellationError once `token` fires (a script already sent still takes effect).
namespace mivo::chrome_window_picker_browser {

QCoro::Task<QList<ChromeWindowSnapshot>>
readWindows(BrowserServices services, BrowserWindowPickerBackend browser, CancellationToken token);
QCoro::Task<QList<ChromeTabSnapshot>> readTabs(BrowserServices services, BrowserWindowPickerBackend browser,
                                               QString windowID, CancellationToken token);
/// The tabs of every window, in the order of `windows`.
QCoro::Task<QList<ChromeTabSnapshot>> readTabsOfWindows(BrowserServices services,
                                                        BrowserWindowPickerBackend browser,
                                                        QList<ChromeWindowSnapshot> windows,
                                                        CancellationToken token);
QCoro::Task<BrowserScriptResult> closeTab(BrowserServices services, BrowserWindowPickerBackend browser,
                                          QString windowID, qint64 index, CancellationToken token);
QCoro::Task<BrowserScriptResult> closeWindow(BrowserServices services, BrowserWindowPickerBackend browser,
                                             QString windowID, CancellationToken token);
QCoro::Task<BrowserScriptResult> reloadTab(BrowserServices services, BrowserWindowPickerBackend browser,
                                           QString windowID, qint64 index, CancellationToken token);
/// The window's active (current) tab.
QCoro::Task<BrowserScriptResult> reloadVisibleTab(BrowserServices services,
                                                  BrowserWindowPickerBackend browser, QString windowID,
                                                  CancellationToken token);
/// A new window without an address, private when asked; answers its id first.
QCoro::Task<BrowserScriptResult> openWindow(BrowserServices services, BrowserWindowPickerBackend browser,
                                            bool isPrivate, CancellationToken token);
/// A new tab at the end of `windowID`; answers the tab count before, after and its id.
QCoro::Task<BrowserScriptResult> openTab(BrowserServices services, BrowserWindowPickerBackend browser,
                                         QString windowID, CancellationToken token);

} // namespace mivo::chrome_window_picker_browser
