#include "actions/browser/safari_apple_script.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

// The scripts as Safari must receive them, for window 123 and tab 2.
const char* const kListWindows = R"(tell application "Safari"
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
end tell)";

const char* const kListTabs = R"(tell application "Safari"
    set targetWindow to first window whose id is 123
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
end tell)";

const char* const kOpenWindowWithURL = R"(tell application "Safari"
    activate
    make new document
    set newWindow to front window
    set newTab to current tab of newWindow
    set URL of newTab to "https://example.com/"
    return id of newWindow as text
end tell)";

const char* const kOpenWindowWithoutURL = "tell application \"Safari\"\n"
                                          "    activate\n"
                                          "    make new document\n"
                                          "    set newWindow to front window\n"
                                          "    set newTab to current tab of newWindow\n"
                                          "    \n"
                                          "    return id of newWindow as text\n"
                                          "end tell";

const char* const kOpenTabFront = R"(tell application "Safari"
    if (count of windows) is 0 then error "No Safari window is available."
    set targetWindow to front window
    set tabCountBefore to count of tabs of targetWindow
    tell targetWindow
        set newTab to make new tab at end of tabs with properties {URL:"about:blank"}
        set current tab to newTab
    end tell
    set tabCountAfter to count of tabs of targetWindow
    return {tabCountBefore as text, tabCountAfter as text, (id of targetWindow as text) & ":" & (index of newTab as text)}
end tell)";

const char* const kOpenTabInWindow = R"(tell application "Safari"
    if (count of windows) is 0 then error "No Safari window is available."
    set targetWindow to first window whose id is 123
    set tabCountBefore to count of tabs of targetWindow
    tell targetWindow
        set newTab to make new tab at end of tabs with properties {URL:"https://example.com/"}
        set current tab to newTab
    end tell
    set tabCountAfter to count of tabs of targetWindow
    return {tabCountBefore as text, tabCountAfter as text, (id of targetWindow as text) & ":" & (index of newTab as text)}
end tell)";

const char* const kSelectWindow = R"(tell application "Safari"
    activate
    set targetWindow to first window whose id is 123
    set index of targetWindow to 1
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
    return {id of targetWindow as text, id of front window as text, selectedTitle, selectedURL}
end tell)";

const char* const kSelectWindowTab = R"(tell application "Safari"
    activate
    set targetWindow to first window whose id is 123
    set index of targetWindow to 1
    set current tab of targetWindow to tab 2 of targetWindow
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
    return {id of targetWindow as text, id of front window as text, (index of selectedTab) as text, selectedTitle, selectedURL}
end tell)";

const char* const kCloseWindow = R"(tell application "Safari"
    close first window whose id is 123
    return "closed"
end tell)";

const char* const kCloseTab = R"(tell application "Safari"
    set targetWindow to first window whose id is 123
    set targetTab to tab 2 of targetWindow
    close targetTab
    return "closed"
end tell)";

const char* const kReloadTab = R"(tell application "Safari"
    set targetTab to tab 2 of first window whose id is 123
    set URL of targetTab to URL of targetTab
    return "reloaded"
end tell)";

const char* const kReloadActiveTab = R"(tell application "Safari"
    set targetTab to current tab of first window whose id is 123
    set URL of targetTab to URL of targetTab
    return "reloaded"
end tell)";

const char* const kGetCurrentWindow = R"(tell application "Safari"
    if (count of windows) is 0 then error "No Safari window is available."
    set targetWindow to front window
    set targetTab to current tab of targetWindow
    set targetBounds to bounds of targetWindow
    return {id of targetWindow as text, name of targetTab, URL of targetTab, (item 1 of targetBounds) as text, (item 2 of targetBounds) as text, (item 3 of targetBounds) as text, (item 4 of targetBounds) as text}
end tell)";

const char* const kCloseCurrentWindow = R"(tell application "Safari"
    if (count of windows) is 0 then error "No Safari window is available."
    set countBefore to count of windows
    close front window
    return {countBefore as text, (count of windows) as text}
end tell)";

const char* const kSelectNextTab = R"(tell application "Safari"
    if (count of windows) is 0 then error "No Safari window is available."
    set targetWindow to front window
    set tabCount to count of tabs of targetWindow
    if tabCount is 0 then error "No Safari tab is available."
    set activeIndex to index of current tab of targetWindow
    set targetIndex to (activeIndex mod tabCount) + 1
    set current tab of targetWindow to tab targetIndex of targetWindow
    set targetTab to current tab of targetWindow
    return {targetIndex as text, name of targetTab, URL of targetTab}
end tell)";

const char* const kSelectPreviousTab = R"(tell application "Safari"
    if (count of windows) is 0 then error "No Safari window is available."
    set targetWindow to front window
    set tabCount to count of tabs of targetWindow
    if tabCount is 0 then error "No Safari tab is available."
    set activeIndex to index of current tab of targetWindow
    set targetIndex to ((activeIndex + tabCount - 2) mod tabCount) + 1
    set current tab of targetWindow to tab targetIndex of targetWindow
    set targetTab to current tab of targetWindow
    return {targetIndex as text, name of targetTab, URL of targetTab}
end tell)";

const char* const kCloseCurrentTab = R"(tell application "Safari"
    if (count of windows) is 0 then error "No Safari window is available."
    set targetWindow to front window
set targetTab to current tab of targetWindow
close targetTab
    return "completed"
end tell)";

const char* const kReloadCurrentTab = R"(tell application "Safari"
    if (count of windows) is 0 then error "No Safari window is available."
    set targetWindow to front window
set targetTab to current tab of targetWindow
set currentURL to URL of targetTab
set URL of targetTab to currentURL
    return "completed"
end tell)";

const char* const kNavigate = R"(tell application "Safari"
    if (count of windows) is 0 then error "No Safari window is available."
    set targetWindow to front window
    set targetTab to current tab of targetWindow
    set URL of targetTab to "https://example.com/"
    return URL of targetTab
end tell)";

const char* const kGetCurrentTab = R"(tell application "Safari"
    if (count of windows) is 0 then error "No Safari window is available."
    set targetTab to current tab of front window
    return {name of targetTab, URL of targetTab}
end tell)";

const char* const kRunJavaScript = R"(on run argv
    set javascriptSource to item 1 of argv
    tell application "Safari"
        if (count of windows) is 0 then error "No Safari window is available."
        set targetWindow to front window
        set targetTab to current tab of targetWindow
        return do JavaScript javascriptSource in targetTab
    end tell
end run)";

TEST(SafariScripts, AreTheTextsSafariReceives) {
    using namespace safari_scripts;
    const QString id = QStringLiteral("123");
    const QString url = QStringLiteral("https://example.com/");
    const std::vector<std::pair<QString, const char*>> cases{
        {listWindows(), kListWindows},
        {listTabs(id), kListTabs},
        {openWindow(url), kOpenWindowWithURL},
        {openWindow(QString()), kOpenWindowWithoutURL},
        {openTab(std::nullopt, QString()), kOpenTabFront},
        {openTab(id, url), kOpenTabInWindow},
        {selectWindow(id), kSelectWindow},
        {selectWindowTab(id, 2), kSelectWindowTab},
        {closeWindow(id), kCloseWindow},
        {closeTab(id, 2), kCloseTab},
        {reloadTab(id, 2), kReloadTab},
        {reloadActiveTab(id), kReloadActiveTab},
        {activate(), "tell application \"Safari\" to activate"},
        {readFrontWindowID(), "tell application \"Safari\" to return id of front window as text"},
        {readFrontWindow(), kGetCurrentWindow},
        {closeFrontWindow(), kCloseCurrentWindow},
        {selectAdjacentTab(QStringLiteral("next")), kSelectNextTab},
        {selectAdjacentTab(QStringLiteral("previous")), kSelectPreviousTab},
        {closeFrontActiveTab(), kCloseCurrentTab},
        {reloadFrontActiveTab(), kReloadCurrentTab},
        {navigateActiveTab(url), kNavigate},
        {readActiveTab(), kGetCurrentTab},
        {runJavaScript(), kRunJavaScript},
    };
    for (std::size_t at = 0; at < cases.size(); ++at) {
        EXPECT_EQ(cases[at].first, QString::fromUtf8(cases[at].second)) << "case " << at;
    }
}

TEST(SafariScripts, AURLWithQuotesAndLineBreaksStaysOneStringLiteral) {
    const QString url = QStringLiteral("https://a.test/\"x\\y\r\nz");
    const QString literal = QStringLiteral(R"("https://a.test/\"x\\y\r\nz")");
    EXPECT_TRUE(
        safari_scripts::openWindow(url).contains(QStringLiteral("set URL of newTab to ") + literal + u'\n'));
    EXPECT_TRUE(
        safari_scripts::openTab(std::nullopt, url).contains(QStringLiteral("{URL:") + literal + u'}'));
    const QString navigate = safari_scripts::navigateActiveTab(url);
    EXPECT_TRUE(navigate.contains(QStringLiteral("set URL of targetTab to ") + literal + u'\n'));
    // The quoted URL adds no line: the script keeps the line count of a plain URL.
    EXPECT_EQ(navigate.count(u'\n'),
              safari_scripts::navigateActiveTab(QStringLiteral("https://a/")).count(u'\n'));
    EXPECT_FALSE(navigate.contains(u'\r'));
}

TEST(SafariParsing, WindowsKeepSafarisOrderAndSkipMalformedGroups) {
    ChromeAppleScriptExecutionResult result{
        true, true, std::nullopt, std::nullopt, {"30", "1", "Front", "https://f/", "true",  //
                                                 "20", "x", "Bad",   "https://b/", "false", //
                                                 "10", "3", "",      "",           "FALSE", //
                                                 "5",  "2", "Back",  "https://k/", "false", //
                                                 "7",  "4"}};
    const QList<ChromeWindowSnapshot> expected{
        {"30", 1, "Front", "https://f/", true},
        {"10", 3, "", "", false},
        {"5", 2, "Back", "https://k/", false},
    };
    EXPECT_EQ(parseSafariWindowSnapshots(result), expected);
    result.apiSucceeded = false;
    EXPECT_TRUE(parseSafariWindowSnapshots(result).isEmpty());
}

TEST(SafariParsing, TabsAreGroupsOfFourWithWindowScopedIds) {
    const ChromeAppleScriptExecutionResult window12{true,
                                                    true,
                                                    std::nullopt,
                                                    std::nullopt,
                                                    {"1", "A", "https://a/", "false", //
                                                     "2", "B", "https://b/", "true",  //
                                                     "z", "Bad", "", "false",         //
                                                     "3", "Cut"}};
    const QList<ChromeTabSnapshot> expected{
        {"12:1", "12", 1, "A", "https://a/", false},
        {"12:2", "12", 2, "B", "https://b/", true},
    };
    EXPECT_EQ(parseSafariTabSnapshots(window12, QStringLiteral("12")), expected);
    const ChromeAppleScriptExecutionResult window15{
        true, true, std::nullopt, std::nullopt, {"1", "", "", "true"}};
    EXPECT_EQ(parseSafariTabSnapshots(window15, QStringLiteral("15")).first().id, QStringLiteral("15:1"));
}

} // namespace
} // namespace mivo
