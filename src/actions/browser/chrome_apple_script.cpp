#include "actions/browser/chrome_apple_script.h"

#include <algorithm>

namespace mivo {

namespace {

QString text(const char* utf8) { return QString::fromUtf8(utf8); }

/// The first line of every script that addresses one window.
QString targetWindowLine(const QString& windowID) {
    return QStringLiteral("    set targetWindow to first window whose id is ") + windowID + u'\n';
}

const char* const kTell = "tell application \"Google Chrome\"\n";
const char* const kEndTell = "end tell";

} // namespace

QString appleScriptStringLiteral(const QString& value) {
    QString escaped = value;
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    escaped.replace(u'"', QStringLiteral("\\\""));
    escaped.replace(u'\r', QStringLiteral("\\r"));
    escaped.replace(u'\n', QStringLiteral("\\n"));
    return u'"' + escaped + u'"';
}

bool isBrowserWindowIdentifier(const QString& id) {
    return !id.isEmpty() && std::all_of(id.begin(), id.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

std::optional<qint64> parseDecimalInteger(const QString& value) {
    qsizetype start = 0;
    if (value.startsWith(u'+') || value.startsWith(u'-')) {
        start = 1;
    }
    if (value.size() <= start) {
        return std::nullopt;
    }
    for (qsizetype at = start; at < value.size(); ++at) {
        if (value[at] < u'0' || value[at] > u'9') {
            return std::nullopt;
        }
    }
    bool ok = false;
    // QString::toLongLong takes a leading "+" and reports overflow.
    const qint64 parsed = value.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(parsed) : std::nullopt;
}

bool readsTrue(const QString& value) {
    return value.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
}

namespace chrome_scripts {

QString listWindows() {
    return text(R"(tell application "Google Chrome"
    if (count of windows) is 0 then return {}
    set windowList to every window
    set frontWindowID to id of front window as text
    set snapshotValues to {}
    repeat with windowIndex from 1 to (count of windowList)
        set candidateWindow to item windowIndex of windowList
        set candidateID to id of candidateWindow as text
        set candidateTab to active tab of candidateWindow
        set candidateTitle to ""
        set candidateURL to ""
        try
            set candidateTitle to title of candidateTab
        end try
        try
            set candidateURL to URL of candidateTab
        end try
        set end of snapshotValues to candidateID
        set end of snapshotValues to windowIndex
        set end of snapshotValues to candidateTitle
        set end of snapshotValues to candidateURL
        set end of snapshotValues to (candidateID is frontWindowID) as text
    end repeat
    return snapshotValues
end tell)");
}

QString listTabs(const QString& windowID) {
    return text(kTell) + targetWindowLine(windowID) +
           text(R"(    set activeIndex to active tab index of targetWindow
    set values to {}
    repeat with tabIndex from 1 to (count of tabs of targetWindow)
        set candidateTab to tab tabIndex of targetWindow
        set candidateTitle to ""
        set candidateURL to ""
        try
            set candidateTitle to title of candidateTab
        end try
        try
            set candidateURL to URL of candidateTab
        end try
        set end of values to (id of candidateTab as text)
        set end of values to tabIndex
        set end of values to candidateTitle
        set end of values to candidateURL
        set end of values to (tabIndex is activeIndex) as text
    end repeat
    return values
end tell)");
}

QString closeWindow(const QString& windowID) {
    return text(kTell) + targetWindowLine(windowID) +
           text("    close targetWindow\n    return \"closed\"\n") + text(kEndTell);
}

QString closeTab(const QString& windowID, qint64 tabIndex) {
    return text(kTell) + targetWindowLine(windowID) + QStringLiteral("    close tab ") +
           QString::number(tabIndex) + text(" of targetWindow\n    return \"closed\"\n") + text(kEndTell);
}

QString reloadTab(const QString& windowID, qint64 tabIndex) {
    return text(kTell) + targetWindowLine(windowID) + QStringLiteral("    reload tab ") +
           QString::number(tabIndex) + text(" of targetWindow\n    return \"reloaded\"\n") + text(kEndTell);
}

QString reloadActiveTab(const QString& windowID) {
    return text(kTell) + targetWindowLine(windowID) +
           text("    reload active tab of targetWindow\n    return \"reloaded\"\n") + text(kEndTell);
}

QString readWindowMode(const QString& windowID) {
    return text(kTell) + targetWindowLine(windowID) + text("    return mode of targetWindow as text\n") +
           text(kEndTell);
}

QString selectWindow(const QString& windowID) {
    return text(kTell) + text("    activate\n") + targetWindowLine(windowID) +
           text(R"(    set index of targetWindow to 1
    set selectedTab to active tab of targetWindow
    return {id of targetWindow as text, id of front window as text, title of selectedTab, URL of selectedTab}
end tell)");
}

QString selectWindowTab(const QString& windowID, qint64 tabIndex) {
    return text(kTell) + text("    activate\n") + targetWindowLine(windowID) +
           text("    set index of targetWindow to 1\n    set active tab index of targetWindow to ") +
           QString::number(tabIndex) + text(R"(
    set activeTab to active tab of targetWindow
    return {id of targetWindow as text, id of front window as text, (active tab index of targetWindow) as text, title of activeTab, URL of activeTab}
end tell)");
}

QString openWindow(const QString& mode, const QString& url, bool activate) {
    return text(kTell) + QStringLiteral("    ") + (activate ? QStringLiteral("activate") : QString()) +
           QStringLiteral("\n    set newWindow to make new window with properties {mode:") +
           appleScriptStringLiteral(mode) + QStringLiteral("}\n    ") +
           (url.isEmpty()
                ? QString()
                : QStringLiteral("set URL of active tab of newWindow to ") + appleScriptStringLiteral(url)) +
           text("\n    return id of newWindow as text\n") + text(kEndTell);
}

QString openTab(const std::optional<QString>& windowID, const QString& url) {
    const QString target = windowID
                               ? QStringLiteral("set targetWindow to first window whose id is ") + *windowID
                               : QStringLiteral("set targetWindow to window 1");
    const QString newTab = url.isEmpty()
                               ? QStringLiteral("set newTab to make new tab")
                               : QStringLiteral("set targetURL to ") + appleScriptStringLiteral(url) +
                                     QStringLiteral("\nset newTab to make new tab with properties "
                                                    "{URL:targetURL}");
    return text(kTell) +
           text("    if (count of windows) is 0 then error \"No Google Chrome window is available.\"\n    ") +
           target +
           text(
               "\n    set tabCountBefore to count of tabs of targetWindow\n    tell targetWindow\n        ") +
           newTab + text(R"(
    end tell
    set tabCountAfter to count of tabs of targetWindow
    return {tabCountBefore as text, tabCountAfter as text, id of newTab as text}
end tell)");
}

QString readFrontWindowID() {
    return text(R"(tell application "Google Chrome"
    return id of front window as text
end tell)");
}

QString readFrontWindow() {
    return text(R"(tell application "Google Chrome"
    if (count of windows) is 0 then error "No Google Chrome window is available."
    set targetWindow to front window
    set selectedTab to active tab of targetWindow
    set targetBounds to bounds of targetWindow
    return {id of targetWindow as text, title of selectedTab, URL of selectedTab, (item 1 of targetBounds) as text, (item 2 of targetBounds) as text, (item 3 of targetBounds) as text, (item 4 of targetBounds) as text}
end tell)");
}

QString closeFrontWindow() {
    return text(R"(tell application "Google Chrome"
    if (count of windows) is 0 then error "No Google Chrome window is available."
    set windowCountBefore to count of windows
    set targetWindow to front window
    set targetWindowID to id of targetWindow
    close targetWindow
    set windowCountAfter to count of windows
    set targetWindowStillExists to false
    try
        set ignoredWindow to first window whose id is targetWindowID
        set targetWindowStillExists to true
    end try
    return {windowCountBefore as text, windowCountAfter as text, targetWindowStillExists as text}
end tell)");
}

QString raiseWindow(const QString& windowID) {
    return text(kTell) + targetWindowLine(windowID) + text(R"(    set index of targetWindow to 1
    activate
    set selectedTab to active tab of targetWindow
    return {id of targetWindow as text, title of selectedTab, URL of selectedTab}
end tell)");
}

QString reportNoWindow() {
    return text(R"(tell application "Google Chrome" to error "No Google Chrome window is available.")");
}

QString selectAdjacentTab(const QString& direction) {
    const QString index = direction == u"previous"
                              ? QStringLiteral("((currentIndex + tabCount - 2) mod tabCount) + 1")
                              : QStringLiteral("(currentIndex mod tabCount) + 1");
    return text(R"(tell application "Google Chrome"
    if (count of windows) is 0 then error "No Google Chrome window is available."
    set targetWindow to front window
    set tabCount to count of tabs of targetWindow
    if tabCount is 0 then error "No Google Chrome tab is available."
    set currentIndex to active tab index of targetWindow
    set targetIndex to )") +
           index + text(R"(
    set active tab index of targetWindow to targetIndex
    set selectedTab to active tab of targetWindow
    return {title of selectedTab, URL of selectedTab, currentIndex as text, targetIndex as text, (active tab index of targetWindow) as text}
end tell)");
}

QString readActiveTab() {
    return text(R"(tell application "Google Chrome"
    if (count of windows) is 0 then error "No Google Chrome window is available."
    set targetWindow to front window
    if (count of tabs of targetWindow) is 0 then error "No Google Chrome tab is available."
    set capturedWindowID to id of targetWindow as text
    set capturedTabIndex to active tab index of targetWindow
    set targetTab to active tab of targetWindow
    set capturedTabID to id of targetTab as text
    set capturedTitle to title of targetTab
    set capturedURL to URL of targetTab
    set sameWindow to ((id of front window as text) is capturedWindowID)
    set sameTab to ((id of active tab of targetWindow as text) is capturedTabID)
    set sameTabIndex to ((active tab index of targetWindow) is capturedTabIndex)
    return {capturedTitle, capturedURL, sameWindow as text, sameTab as text, sameTabIndex as text}
end tell)");
}

QString navigateActiveTab(const QString& url) {
    return text(R"(tell application "Google Chrome"
    if (count of windows) is 0 then error "No Google Chrome window is available."
    set targetWindow to front window
    if (count of tabs of targetWindow) is 0 then error "No Google Chrome tab is available."
    set targetTab to active tab of targetWindow
    set URL of targetTab to )") +
           appleScriptStringLiteral(url) + text(R"(
    set readbackURL to URL of targetTab
    if readbackURL is missing value then set readbackURL to ""
    return {"navigation_requested", readbackURL as text}
end tell)");
}

QString reloadFrontActiveTab() {
    return text(R"(tell application "Google Chrome"
    if (count of windows) is 0 then error "No Google Chrome window is available."
    set targetWindow to front window
    if (count of tabs of targetWindow) is 0 then error "No Google Chrome tab is available."
    set targetTab to active tab of targetWindow
    set targetTabID to id of targetTab as text
    reload targetTab
    set sameTargetTab to ((id of active tab of targetWindow as text) is targetTabID)
    return {"reload_requested", sameTargetTab as text}
end tell)");
}

QString closeFrontActiveTab() {
    return text(R"(tell application "Google Chrome"
    if (count of windows) is 0 then error "No Google Chrome window is available."
    set targetWindow to front window
    set targetWindowID to id of targetWindow
    set tabCountBefore to count of tabs of targetWindow
    close active tab of targetWindow
    if tabCountBefore > 1 then
        set remainingTargetWindow to first window whose id is targetWindowID
        set tabCountAfter to count of tabs of remainingTargetWindow
        set targetWindowStillExists to true
    else
        set tabCountAfter to 0
        set targetWindowStillExists to false
        try
            set ignoredWindow to first window whose id is targetWindowID
            set targetWindowStillExists to true
        end try
    end if
    return {tabCountBefore as text, tabCountAfter as text, targetWindowStillExists as text}
end tell)");
}

QString runJavaScript() {
    return text(R"(on run argv
    set javaScriptSource to item 1 of argv
    tell application "Google Chrome"
        if (count of windows) is 0 then error "No Google Chrome window is available."
        set targetWindow to front window
        if (count of tabs of targetWindow) is 0 then error "No Google Chrome tab is available."
        set targetTab to active tab of targetWindow
        return execute targetTab javascript javaScriptSource
    end tell
end run)");
}

} // namespace chrome_scripts

QList<BrowserValueGroup> readBrowserValueGroups(const ChromeAppleScriptExecutionResult& result,
                                                qsizetype groupSize, qsizetype positionAt) {
    QList<BrowserValueGroup> groups;
    if (!result.apiSucceeded) {
        return groups;
    }
    const QStringList& values = result.returnedValues;
    for (qsizetype at = 0; at + groupSize <= values.size(); at += groupSize) {
        const std::optional<qint64> position = parseDecimalInteger(values[at + positionAt]);
        if (!position) {
            continue;
        }
        groups.append({values.mid(at, groupSize), *position});
    }
    return groups;
}

QList<ChromeWindowSnapshot> parseChromeWindowSnapshots(const ChromeAppleScriptExecutionResult& result) {
    QList<ChromeWindowSnapshot> windows;
    for (const auto& [group, position] : readBrowserValueGroups(result, 5, 1)) {
        windows.append({group[0], position, group[2], group[3], readsTrue(group[4])});
    }
    std::stable_sort(windows.begin(), windows.end(),
                     [](const auto& a, const auto& b) { return a.creationOrder < b.creationOrder; });
    return windows;
}

QList<ChromeTabSnapshot> parseChromeTabSnapshots(const ChromeAppleScriptExecutionResult& result,
                                                 const QString& windowID) {
    QList<ChromeTabSnapshot> tabs;
    for (const auto& [group, position] : readBrowserValueGroups(result, 5, 1)) {
        tabs.append({group[0], windowID, position, group[2], group[3], readsTrue(group[4])});
    }
    return tabs;
}

} // namespace mivo
