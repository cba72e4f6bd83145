#include "actions/browser/safari_apple_script.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

const char* const kRunJavaScript = R"(on run argv
    set javascriptSource to item 1 of argv
    tell application "Safari"
        if (count of windows) is 0 then error "No Safari window is available."
        set targetWindow to front window
        set targetTab to current tab of targetWindow
        return do JavaScript javascriptSource in targetTab
    end tell
end run)";

TEST(SafariScripts, TheJavaScriptRunnerIsTheTextSafariReceives) {
    EXPECT_EQ(safari_scripts::runJavaScript(), QString::fromUtf8(kRunJavaScript));
}

TEST(SafariParsing, WindowsKeepSafarisOrderAndSkipMalformedGroups) {
    BrowserScriptResult result{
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
    const BrowserScriptResult window12{true,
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
    const BrowserScriptResult window15{true, true, std::nullopt, std::nullopt, {"1", "", "", "true"}};
    EXPECT_EQ(parseSafariTabSnapshots(window15, QStringLiteral("15")).first().id, QStringLiteral("15:1"));
}

} // namespace
} // namespace mivo
