#pragma once

#include "actions/browser/browser_bridge_results.h"

namespace mivo {

/// Safari's name in logs and messages, and its identifier where its process is looked up.
inline const QString kSafariName = QStringLiteral("Safari");
inline const QString kSafariBundleIdentifier = QStringLiteral("com.apple.Safari");

/// The AppleScript that runs the JavaScript given as its one argument in Safari's front window's
/// current tab.
namespace safari_scripts {
QString runJavaScript();
} // namespace safari_scripts

/// Window snapshots from the flat list of five texts per window, in Safari's order (front window
/// first, not sorted); groups whose position is not an integer are skipped. Empty when the script
/// did not succeed.
QList<ChromeWindowSnapshot> parseSafariWindowSnapshots(const BrowserScriptResult& result);
/// Tab snapshots of `windowID` from four texts per tab; a tab's id is the window id, ":" and its
/// index.
QList<ChromeTabSnapshot> parseSafariTabSnapshots(const BrowserScriptResult& result, const QString& windowID);

} // namespace mivo
