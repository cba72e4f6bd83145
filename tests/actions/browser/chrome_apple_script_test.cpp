#include "actions/browser/browser_javascript.h"
#include "actions/browser/chrome_apple_script.h"
#include "actions/browser/chrome_tab_action_handlers.h"

#include <QByteArray>
#include <gtest/gtest.h>

namespace mivo {
namespace {

// The scripts as Google Chrome must receive them, for window 123 and tab 2.
const char* const kListWindows = R"(tell application "Google Chrome"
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
end tell)";

const char* const kListTabs = R"(tell application "Google Chrome"
    set targetWindow to first window whose id is 123
    set activeIndex to active tab index of targetWindow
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
end tell)";

const char* const kCloseWindow = R"(tell application "Google Chrome"
    set targetWindow to first window whose id is 123
    close targetWindow
    return "closed"
end tell)";

const char* const kCloseTab = R"(tell application "Google Chrome"
    set targetWindow to first window whose id is 123
    close tab 2 of targetWindow
    return "closed"
end tell)";

const char* const kReloadTab = R"(tell application "Google Chrome"
    set targetWindow to first window whose id is 123
    reload tab 2 of targetWindow
    return "reloaded"
end tell)";

const char* const kReloadActiveTab = R"(tell application "Google Chrome"
    set targetWindow to first window whose id is 123
    reload active tab of targetWindow
    return "reloaded"
end tell)";

const char* const kReadWindowMode = R"(tell application "Google Chrome"
    set targetWindow to first window whose id is 123
    return mode of targetWindow as text
end tell)";

const char* const kSelectWindow = R"(tell application "Google Chrome"
    activate
    set targetWindow to first window whose id is 123
    set index of targetWindow to 1
    set selectedTab to active tab of targetWindow
    return {id of targetWindow as text, id of front window as text, title of selectedTab, URL of selectedTab}
end tell)";

const char* const kSelectWindowTab = R"(tell application "Google Chrome"
    activate
    set targetWindow to first window whose id is 123
    set index of targetWindow to 1
    set active tab index of targetWindow to 2
    set activeTab to active tab of targetWindow
    return {id of targetWindow as text, id of front window as text, (active tab index of targetWindow) as text, title of activeTab, URL of activeTab}
end tell)";

const char* const kReadFrontWindowID = R"(tell application "Google Chrome"
    return id of front window as text
end tell)";

const char* const kReadFrontWindow = R"(tell application "Google Chrome"
    if (count of windows) is 0 then error "No Google Chrome window is available."
    set targetWindow to front window
    set selectedTab to active tab of targetWindow
    set targetBounds to bounds of targetWindow
    return {id of targetWindow as text, title of selectedTab, URL of selectedTab, (item 1 of targetBounds) as text, (item 2 of targetBounds) as text, (item 3 of targetBounds) as text, (item 4 of targetBounds) as text}
end tell)";

const char* const kCloseFrontWindow = R"(tell application "Google Chrome"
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
end tell)";

const char* const kRaiseWindow = R"(tell application "Google Chrome"
    set targetWindow to first window whose id is 123
    set index of targetWindow to 1
    activate
    set selectedTab to active tab of targetWindow
    return {id of targetWindow as text, title of selectedTab, URL of selectedTab}
end tell)";

const char* const kReportNoWindow =
    R"(tell application "Google Chrome" to error "No Google Chrome window is available.")";

const char* const kSelectAdjacentTabHead = R"(tell application "Google Chrome"
    if (count of windows) is 0 then error "No Google Chrome window is available."
    set targetWindow to front window
    set tabCount to count of tabs of targetWindow
    if tabCount is 0 then error "No Google Chrome tab is available."
    set currentIndex to active tab index of targetWindow
    set targetIndex to )";

const char* const kSelectAdjacentTabTail = R"(
    set active tab index of targetWindow to targetIndex
    set selectedTab to active tab of targetWindow
    return {title of selectedTab, URL of selectedTab, currentIndex as text, targetIndex as text, (active tab index of targetWindow) as text}
end tell)";

const char* const kReadActiveTab = R"(tell application "Google Chrome"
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
end tell)";

const char* const kNavigateHead = R"(tell application "Google Chrome"
    if (count of windows) is 0 then error "No Google Chrome window is available."
    set targetWindow to front window
    if (count of tabs of targetWindow) is 0 then error "No Google Chrome tab is available."
    set targetTab to active tab of targetWindow
    set URL of targetTab to )";

const char* const kNavigateTail = R"(
    set readbackURL to URL of targetTab
    if readbackURL is missing value then set readbackURL to ""
    return {"navigation_requested", readbackURL as text}
end tell)";

const char* const kReloadFrontActiveTab = R"(tell application "Google Chrome"
    if (count of windows) is 0 then error "No Google Chrome window is available."
    set targetWindow to front window
    if (count of tabs of targetWindow) is 0 then error "No Google Chrome tab is available."
    set targetTab to active tab of targetWindow
    set targetTabID to id of targetTab as text
    reload targetTab
    set sameTargetTab to ((id of active tab of targetWindow as text) is targetTabID)
    return {"reload_requested", sameTargetTab as text}
end tell)";

const char* const kCloseFrontActiveTab = R"(tell application "Google Chrome"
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
end tell)";

const char* const kEnvA = R"((() => {
    const source = new TextDecoder().decode(
        Uint8Array.from(atob(")";

const char* const kEnvB = R"("), character => character.charCodeAt(0))
    );
    try {
        const value = (0, eval)(source);
        const result = value === undefined || value === null ? "" : String(value);
        if (result.length > )";

const char* const kEnvC = R"() {
            return JSON.stringify({ status: "result_too_large" });
        }
        return JSON.stringify({ status: "success", result });
    } catch (error) {
        const errorName = error && typeof error.name === "string"
            ? error.name.slice(0, 100)
            : "Error";
        return JSON.stringify({ status: "error", errorName });
    }
})())";

const char* const kRunJavaScript = R"(on run argv
    set javaScriptSource to item 1 of argv
    tell application "Google Chrome"
        if (count of windows) is 0 then error "No Google Chrome window is available."
        set targetWindow to front window
        if (count of tabs of targetWindow) is 0 then error "No Google Chrome tab is available."
        set targetTab to active tab of targetWindow
        return execute targetTab javascript javaScriptSource
    end tell
end run)";

TEST(ChromeScriptsTest, EveryFixedScriptIsSentAsWritten) {
    using namespace chrome_scripts;
    const QString id = QStringLiteral("123");
    const struct {
        const char* name;
        QString actual;
        QString expected;
    } cases[] = {
        {"list windows", listWindows(), QString::fromUtf8(kListWindows)},
        {"list tabs", listTabs(id), QString::fromUtf8(kListTabs)},
        {"close window", closeWindow(id), QString::fromUtf8(kCloseWindow)},
        {"close tab", closeTab(id, 2), QString::fromUtf8(kCloseTab)},
        {"reload tab", reloadTab(id, 2), QString::fromUtf8(kReloadTab)},
        {"reload active tab", reloadActiveTab(id), QString::fromUtf8(kReloadActiveTab)},
        {"read mode", readWindowMode(id), QString::fromUtf8(kReadWindowMode)},
        {"select window", selectWindow(id), QString::fromUtf8(kSelectWindow)},
        {"select window tab", selectWindowTab(id, 2), QString::fromUtf8(kSelectWindowTab)},
        {"front window id", readFrontWindowID(), QString::fromUtf8(kReadFrontWindowID)},
        {"front window", readFrontWindow(), QString::fromUtf8(kReadFrontWindow)},
        {"close front window", closeFrontWindow(), QString::fromUtf8(kCloseFrontWindow)},
        {"raise window", raiseWindow(id), QString::fromUtf8(kRaiseWindow)},
        {"no window", reportNoWindow(), QString::fromUtf8(kReportNoWindow)},
        {"next tab", selectAdjacentTab(QStringLiteral("next")),
         QString::fromUtf8(kSelectAdjacentTabHead) + QStringLiteral("(currentIndex mod tabCount) + 1") +
             QString::fromUtf8(kSelectAdjacentTabTail)},
        {"previous tab", selectAdjacentTab(QStringLiteral("previous")),
         QString::fromUtf8(kSelectAdjacentTabHead) +
             QStringLiteral("((currentIndex + tabCount - 2) mod tabCount) + 1") +
             QString::fromUtf8(kSelectAdjacentTabTail)},
        {"read active tab", readActiveTab(), QString::fromUtf8(kReadActiveTab)},
        {"navigate", navigateActiveTab(QStringLiteral("https://x.test/")),
         QString::fromUtf8(kNavigateHead) + QStringLiteral("\"https://x.test/\"") +
             QString::fromUtf8(kNavigateTail)},
        {"reload front tab", reloadFrontActiveTab(), QString::fromUtf8(kReloadFrontActiveTab)},
        {"close front tab", closeFrontActiveTab(), QString::fromUtf8(kCloseFrontActiveTab)},
        {"run javascript", runJavaScript(), QString::fromUtf8(kRunJavaScript)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.actual, c.expected);
    }
}

TEST(ChromeScriptsTest, OpeningScriptsLeaveOutLinesThatHaveNothingToSay) {
    using namespace chrome_scripts;
    EXPECT_EQ(openWindow(QStringLiteral("incognito"), QStringLiteral("https://x.test"), true),
              QStringLiteral("tell application \"Google Chrome\"\n"
                             "    activate\n"
                             "    set newWindow to make new window with properties {mode:\"incognito\"}\n"
                             "    set URL of active tab of newWindow to \"https://x.test\"\n"
                             "    return id of newWindow as text\n"
                             "end tell"));
    EXPECT_EQ(openWindow(QStringLiteral("normal"), {}, false),
              QStringLiteral("tell application \"Google Chrome\"\n"
                             "    \n"
                             "    set newWindow to make new window with properties {mode:\"normal\"}\n"
                             "    \n"
                             "    return id of newWindow as text\n"
                             "end tell"));
    const QString head =
        QStringLiteral("tell application \"Google Chrome\"\n"
                       "    if (count of windows) is 0 then error \"No Google Chrome window is "
                       "available.\"\n");
    const QString tail =
        QStringLiteral("\n    end tell\n"
                       "    set tabCountAfter to count of tabs of targetWindow\n"
                       "    return {tabCountBefore as text, tabCountAfter as text, id of newTab as "
                       "text}\n"
                       "end tell");
    const QString counted = QStringLiteral("\n    set tabCountBefore to count of tabs of targetWindow\n"
                                           "    tell targetWindow\n        ");
    EXPECT_EQ(openTab(QStringLiteral("123"), QStringLiteral("https://x.test")),
              head + QStringLiteral("    set targetWindow to first window whose id is 123") + counted +
                  QStringLiteral("set targetURL to \"https://x.test\"\nset newTab to make new tab with "
                                 "properties {URL:targetURL}") +
                  tail);
    EXPECT_EQ(openTab(std::nullopt, {}), head + QStringLiteral("    set targetWindow to window 1") + counted +
                                             QStringLiteral("set newTab to make new tab") + tail);
}

TEST(ChromeScriptsTest, QuotingKeepsEveryCharacterOfAText) {
    const struct {
        const char* text;
        const char* literal;
    } cases[] = {
        {"https://x.test/a\"b\\c", "\"https://x.test/a\\\"b\\\\c\""},
        {"a\rb\nc", "\"a\\rb\\nc\""},
        {"", "\"\""},
        {"\\\"", "\"\\\\\\\"\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(appleScriptStringLiteral(QString::fromUtf8(c.text)), QString::fromUtf8(c.literal));
    }
}

TEST(ChromeScriptsTest, OnlyDigitsPassAsAWindowId) {
    for (const char* id : {"123", "0", "9007199254740993"}) {
        EXPECT_TRUE(isBrowserWindowIdentifier(QString::fromUtf8(id))) << id;
    }
    for (const char* id : {"", "1 or 2", "-1", "+1", "12a", "\xd9\xa1\xd9\xa2", "1\n", "1 "}) {
        EXPECT_FALSE(isBrowserWindowIdentifier(QString::fromUtf8(id))) << id;
    }
}

TEST(ChromeScriptsTest, IntegersAndFlagsAreReadStrictly) {
    EXPECT_EQ(parseDecimalInteger(QStringLiteral("+12")), 12);
    EXPECT_EQ(parseDecimalInteger(QStringLiteral("-3")), -3);
    EXPECT_EQ(parseDecimalInteger(QStringLiteral("9223372036854775807")), Q_INT64_C(9223372036854775807));
    for (const char* text : {"", "+", " 1", "1 ", "1.0", "0x1", "9223372036854775808"}) {
        EXPECT_EQ(parseDecimalInteger(QString::fromUtf8(text)), std::nullopt) << text;
    }
    for (const char* text : {"true", "TRUE", "tRuE"}) {
        EXPECT_TRUE(readsTrue(QString::fromUtf8(text))) << text;
    }
    for (const char* text : {"yes", "1", "", "true "}) {
        EXPECT_FALSE(readsTrue(QString::fromUtf8(text))) << text;
    }
}

TEST(ChromeScriptsTest, SnapshotsAreReadInGroupsOfFive) {
    ChromeAppleScriptExecutionResult result{
        true, true, std::nullopt, std::nullopt,
        QStringList{
            // clang-format off
            QStringLiteral("7"), QStringLiteral("2"), QStringLiteral("B"), QStringLiteral("https://b"), QStringLiteral("TRUE"),
            QStringLiteral("8"), QStringLiteral(""), QStringLiteral("C"), QStringLiteral("https://c"), QStringLiteral("false"),
            QStringLiteral("5"), QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("https://a"), QStringLiteral("yes"),
            QStringLiteral("9"), QStringLiteral("3"),
            // clang-format on
        }};
    EXPECT_EQ(parseChromeWindowSnapshots(result),
              (QList<ChromeWindowSnapshot>{
                  {QStringLiteral("5"), 1, QStringLiteral("A"), QStringLiteral("https://a"), false},
                  {QStringLiteral("7"), 2, QStringLiteral("B"), QStringLiteral("https://b"), true},
              }));
    EXPECT_EQ(parseChromeTabSnapshots(result, QStringLiteral("44")).size(), 2);
    EXPECT_EQ(parseChromeTabSnapshots(result, QStringLiteral("44")).first(),
              (ChromeTabSnapshot{QStringLiteral("7"), QStringLiteral("44"), 2, QStringLiteral("B"),
                                 QStringLiteral("https://b"), true}));
    result.apiSucceeded = false;
    EXPECT_TRUE(parseChromeWindowSnapshots(result).isEmpty());
}

RuleResolvedTextFragment typed(const char* text) {
    return {QString::fromUtf8(text), RuleTextFragmentSource::customText, std::nullopt,
            QStringLiteral("string")};
}

RuleResolvedTextFragment variable(const QString& text) {
    return {text, RuleTextFragmentSource::variable, std::nullopt, QStringLiteral("string")};
}

TEST(BrowserJavaScriptTest, VariablesEnterTheSourceAsStringLiterals) {
    const struct {
        const char* name;
        QString value;
        QString literal;
    } cases[] = {
        {"plain", QStringLiteral("abc"), QStringLiteral("\"abc\"")},
        {"breaking out", QStringLiteral("\"); alert(1); (\""), QStringLiteral("\"\\\"); alert(1); (\\\"\"")},
        {"backslash and line feed", QStringLiteral("a\\b\nc"), QStringLiteral("\"a\\\\b\\nc\"")},
        {"lone surrogate", QString(QChar(0xD800)), QStringLiteral("\"\\ud800\"")},
        {"line separator", QString(QChar(0x2028)),
         QStringLiteral("\"") + QString(QChar(0x2028)) + QStringLiteral("\"")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(composeJavaScriptSource({typed("document.title = "), variable(c.value), typed(";")}),
                  QStringLiteral("document.title = ") + c.literal + QStringLiteral(";"));
    }
    EXPECT_EQ(composeJavaScriptSource({typed("let a = \"x\";\n"), typed("a")}),
              QStringLiteral("let a = \"x\";\na"));
}

TEST(BrowserJavaScriptTest, TheEnvelopeCarriesTheSourceAsBase64) {
    const QString source = QStringLiteral("\"quoted\" \\ \u00e9\n");
    const QString envelope = javaScriptEnvelope(source, 1000);
    const QString encoded = QString::fromLatin1(source.toUtf8().toBase64());
    EXPECT_EQ(envelope, QString::fromUtf8(kEnvA) + encoded + QString::fromUtf8(kEnvB) +
                            QStringLiteral("1000") + QString::fromUtf8(kEnvC));
}

TEST(BrowserURLTest, TwoSpellingsOfOneAddressNormaliseAlike) {
    EXPECT_EQ(normalizedBrowserURL(QStringLiteral("HTTPS://X.TEST")),
              normalizedBrowserURL(QStringLiteral("https://x.test/")));
    EXPECT_NE(normalizedBrowserURL(QStringLiteral("https://x.test/a")),
              normalizedBrowserURL(QStringLiteral("https://x.test/b")));
    EXPECT_EQ(normalizedBrowserURL(QStringLiteral("x.test")), std::nullopt);
    EXPECT_EQ(normalizedBrowserURL(QStringLiteral("mailto:A@B.test")), QStringLiteral("mailto:A@B.test"));
}

} // namespace
} // namespace mivo
