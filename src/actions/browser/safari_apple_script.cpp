#include "actions/browser/safari_apple_script.h"

namespace mivo {

namespace {

QString text(const char* utf8) { return QString::fromUtf8(utf8); }

const char* const kWindowTabsHead = R"(tell application "Safari"
    set targetWindow to first window whose id is )";

const char* const kSelectHead = R"(tell application "Safari"
    activate
    set targetWindow to first window whose id is )";

// Safari answers "missing value" for a page without a title or address; the scripts read it as
// an empty text.
const char* const kSelectedTail = R"(
    set selectedTab to current tab of targetWindow
    set selectedTitle to ""
    set selectedURL to ""
    try
        set selectedTitle to name of selectedTab
        if selectedTitle is missing value then set selectedTitle to ""
    end try
    try
        set selectedURL to URL of selectedTab
        if selectedURL is missing value then set selectedURL to ""
    end try
)";

const char* const kReloadEnding = R"(
    set URL of targetTab to URL of targetTab
    return "reloaded"
end tell)";

const char* const kFrontWindowHead = R"(tell application "Safari"
    if (count of windows) is 0 then error "No Safari window is available."
)";

} // namespace

namespace safari_scripts {

QString listWindows() {
    return text(R"(tell application "Safari"
    if (count of windows) is 0 then return {}
    set frontWindowID to id of front window as text
    set values to {}
    repeat with windowIndex from 1 to (count of windows)
        set candidateWindow to window windowIndex
        set candidateTab to current tab of candidateWindow
        set candidateID to id of candidateWindow as text
        set candidateTitle to ""
        set candidateURL to ""
        try
            set candidateTitle to name of candidateTab
            if candidateTitle is missing value then set candidateTitle to ""
        end try
        try
            set candidateURL to URL of candidateTab
            if candidateURL is missing value then set candidateURL to ""
        end try
        set end of values to candidateID
        set end of values to windowIndex as text
        set end of values to candidateTitle
        set end of values to candidateURL
        set end of values to (candidateID is frontWindowID) as text
    end repeat
    return values
end tell)");
}

QString listTabs(const QString& windowID) {
    return text(kWindowTabsHead) + windowID + text(R"(
    set activeIndex to index of current tab of targetWindow
    set values to {}
    repeat with tabIndex from 1 to (count of tabs of targetWindow)
        set candidateTab to tab tabIndex of targetWindow
        set candidateTitle to ""
        set candidateURL to ""
        try
            set candidateTitle to name of candidateTab
            if candidateTitle is missing value then set candidateTitle to ""
        end try
        try
            set candidateURL to URL of candidateTab
            if candidateURL is missing value then set candidateURL to ""
        end try
        set end of values to tabIndex as text
        set end of values to candidateTitle
        set end of values to candidateURL
        set end of values to (tabIndex is activeIndex) as text
    end repeat
    return values
end tell)");
}

QString openWindow(const QString& url) {
    const QString urlLine =
        url.isEmpty() ? QString() : QStringLiteral("set URL of newTab to ") + appleScriptStringLiteral(url);
    return text(R"(tell application "Safari"
    activate
    make new document
    set newWindow to front window
    set newTab to current tab of newWindow
    )") + urlLine +
           text(R"(
    return id of newWindow as text
end tell)");
}

QString openTab(const std::optional<QString>& windowID, const QString& url) {
    const QString windowLine =
        windowID ? QStringLiteral("set targetWindow to first window whose id is ") + *windowID
                 : QStringLiteral("set targetWindow to front window");
    return text(kFrontWindowHead) + QStringLiteral("    ") + windowLine + text(R"(
    set tabCountBefore to count of tabs of targetWindow
    tell targetWindow
        set newTab to make new tab at end of tabs with properties {URL:)") +
           appleScriptStringLiteral(url.isEmpty() ? QStringLiteral("about:blank") : url) + text(R"(}
        set current tab to newTab
    end tell
    set tabCountAfter to count of tabs of targetWindow
    return {tabCountBefore as text, tabCountAfter as text, (id of targetWindow as text) & ":" & (index of newTab as text)}
end tell)");
}

QString selectWindow(const QString& windowID) {
    return text(kSelectHead) + windowID + text(R"(
    set index of targetWindow to 1)") +
           text(kSelectedTail) +
           text(
               R"(    return {id of targetWindow as text, id of front window as text, selectedTitle, selectedURL}
end tell)");
}

QString selectWindowTab(const QString& windowID, qint64 tabIndex) {
    return text(kSelectHead) + windowID + text(R"(
    set index of targetWindow to 1
    set current tab of targetWindow to tab )") +
           QString::number(tabIndex) + text(" of targetWindow") + text(kSelectedTail) +
           text(
               R"(    return {id of targetWindow as text, id of front window as text, (index of selectedTab) as text, selectedTitle, selectedURL}
end tell)");
}

QString closeWindow(const QString& windowID) {
    return text(R"(tell application "Safari"
    close first window whose id is )") +
           windowID + text(R"(
    return "closed"
end tell)");
}

QString closeTab(const QString& windowID, qint64 tabIndex) {
    return text(kWindowTabsHead) + windowID + text(R"(
    set targetTab to tab )") +
           QString::number(tabIndex) + text(R"( of targetWindow
    close targetTab
    return "closed"
end tell)");
}

QString reloadTab(const QString& windowID, qint64 tabIndex) {
    return text(R"(tell application "Safari"
    set targetTab to tab )") +
           QString::number(tabIndex) + text(" of first window whose id is ") + windowID + text(kReloadEnding);
}

QString reloadActiveTab(const QString& windowID) {
    return text(R"(tell application "Safari"
    set targetTab to current tab of first window whose id is )") +
           windowID + text(kReloadEnding);
}

QString activate() { return text(R"(tell application "Safari" to activate)"); }

QString readFrontWindowID() {
    return text(R"(tell application "Safari" to return id of front window as text)");
}

QString readFrontWindow() {
    return text(kFrontWindowHead) + text(R"(    set targetWindow to front window
    set targetTab to current tab of targetWindow
    set targetBounds to bounds of targetWindow
    return {id of targetWindow as text, name of targetTab, URL of targetTab, (item 1 of targetBounds) as text, (item 2 of targetBounds) as text, (item 3 of targetBounds) as text, (item 4 of targetBounds) as text}
end tell)");
}

QString closeFrontWindow() {
    return text(kFrontWindowHead) + text(R"(    set countBefore to count of windows
    close front window
    return {countBefore as text, (count of windows) as text}
end tell)");
}

QString selectAdjacentTab(const QString& direction) {
    const QString target = direction == u"previous"
                               ? QStringLiteral("((activeIndex + tabCount - 2) mod tabCount) + 1")
                               : QStringLiteral("(activeIndex mod tabCount) + 1");
    return text(kFrontWindowHead) + text(R"(    set targetWindow to front window
    set tabCount to count of tabs of targetWindow
    if tabCount is 0 then error "No Safari tab is available."
    set activeIndex to index of current tab of targetWindow
    set targetIndex to )") +
           target + text(R"(
    set current tab of targetWindow to tab targetIndex of targetWindow
    set targetTab to current tab of targetWindow
    return {targetIndex as text, name of targetTab, URL of targetTab}
end tell)");
}

QString readActiveTab() {
    return text(kFrontWindowHead) + text(R"(    set targetTab to current tab of front window
    return {name of targetTab, URL of targetTab}
end tell)");
}

QString navigateActiveTab(const QString& url) {
    return text(kFrontWindowHead) + text(R"(    set targetWindow to front window
    set targetTab to current tab of targetWindow
    set URL of targetTab to )") +
           appleScriptStringLiteral(url) + text(R"(
    return URL of targetTab
end tell)");
}

QString reloadFrontActiveTab() {
    return text(kFrontWindowHead) + text(R"(    set targetWindow to front window
set targetTab to current tab of targetWindow
set currentURL to URL of targetTab
set URL of targetTab to currentURL
    return "completed"
end tell)");
}

QString closeFrontActiveTab() {
    return text(kFrontWindowHead) + text(R"(    set targetWindow to front window
set targetTab to current tab of targetWindow
close targetTab
    return "completed"
end tell)");
}

QString runJavaScript() {
    return text(R"(on run argv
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

QList<ChromeWindowSnapshot> parseSafariWindowSnapshots(const ChromeAppleScriptExecutionResult& result) {
    QList<ChromeWindowSnapshot> windows;
    for (const auto& [group, position] : readBrowserValueGroups(result, 5, 1)) {
        windows.append({group[0], position, group[2], group[3], readsTrue(group[4])});
    }
    return windows;
}

QList<ChromeTabSnapshot> parseSafariTabSnapshots(const ChromeAppleScriptExecutionResult& result,
                                                 const QString& windowID) {
    QList<ChromeTabSnapshot> tabs;
    for (const auto& [group, position] : readBrowserValueGroups(result, 4, 0)) {
        tabs.append({windowID + u':' + QString::number(position), windowID, position, group[1], group[2],
                     readsTrue(group[3])});
    }
    return tabs;
}

} // namespace mivo
