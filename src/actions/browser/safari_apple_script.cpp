#include "actions/browser/safari_apple_script.h"

namespace mivo {

namespace safari_scripts {

QString runJavaScript() {
    return QStringLiteral(R"(on run argv
    set javascriptSource to item 1 of argv
    tell application "Safari"
        if (count of windows) is 0 then error "No Safari window is available."
        set targetWindow to front window
        set targetTab to current tab of targetWindow
        return do JavaScript javascriptSource in targetTab
    end tell
end run)");
}

} // namespace safari_scripts

QList<ChromeWindowSnapshot> parseSafariWindowSnapshots(const BrowserScriptResult& result) {
    QList<ChromeWindowSnapshot> windows;
    for (const auto& [group, position] : readBrowserValueGroups(result, 5, 1)) {
        windows.append({group[0], position, group[2], group[3], readsTrue(group[4])});
    }
    return windows;
}

QList<ChromeTabSnapshot> parseSafariTabSnapshots(const BrowserScriptResult& result, const QString& windowID) {
    QList<ChromeTabSnapshot> tabs;
    for (const auto& [group, position] : readBrowserValueGroups(result, 4, 0)) {
        tabs.append({windowID + u':' + QString::number(position), windowID, position, group[1], group[2],
                     readsTrue(group[3])});
    }
    return tabs;
}

} // namespace mivo
