#pragma once

#include "actions/browser/chrome_apple_script.h"

namespace mivo {

/// Safari's name inside scripts, and its identifier where its process is looked up.
inline const QString kSafariName = QStringLiteral("Safari");
inline const QString kSafariBundleIdentifier = QStringLiteral("com.apple.Safari");

/// The scripts sent to Safari. A window id must pass `isBrowserWindowIdentifier`; a URL goes in
/// as an AppleScript string literal.
namespace safari_scripts {
/// Five texts per window, front window first: id, position, title, URL, "true" for the front one.
QString listWindows();
/// Four texts per tab: index, title, URL, "true" for the current one.
QString listTabs(const QString& windowID);
/// An empty `url` leaves the new window on Safari's default page.
QString openWindow(const QString& url);
/// No window id: the front window. An empty `url` opens "about:blank".
QString openTab(const std::optional<QString>& windowID, const QString& url);
QString selectWindow(const QString& windowID);
QString selectWindowTab(const QString& windowID, qint64 tabIndex);
QString closeWindow(const QString& windowID);
QString closeTab(const QString& windowID, qint64 tabIndex);
QString reloadTab(const QString& windowID, qint64 tabIndex);
QString reloadActiveTab(const QString& windowID);
QString activate();
QString readFrontWindowID();
QString readFrontWindow();
QString closeFrontWindow();
/// `direction` is "next" or "previous".
QString selectAdjacentTab(const QString& direction);
QString readActiveTab();
QString navigateActiveTab(const QString& url);
QString reloadFrontActiveTab();
QString closeFrontActiveTab();
/// Runs the JavaScript given as the script's one argument in the front window's current tab.
QString runJavaScript();
} // namespace safari_scripts

/// Window snapshots from the flat list of five texts per window, in Safari's order (front window
/// first, not sorted); groups whose position is not an integer are skipped. Empty when the script
/// did not succeed.
QList<ChromeWindowSnapshot> parseSafariWindowSnapshots(const ChromeAppleScriptExecutionResult& result);
/// Tab snapshots of `windowID` from four texts per tab; a tab's id is the window id, ":" and its
/// index.
QList<ChromeTabSnapshot> parseSafariTabSnapshots(const ChromeAppleScriptExecutionResult& result,
                                                 const QString& windowID);

} // namespace mivo
