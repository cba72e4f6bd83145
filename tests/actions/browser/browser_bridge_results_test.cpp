#include "actions/browser/browser_bridge_results.h"
#include "actions/browser/browser_javascript.h"
#include "actions/browser/chrome_run_javascript_script.h"
#include "actions/browser/chrome_tab_action_handlers.h"

#include <QByteArray>
#include <gtest/gtest.h>

namespace mivo {
namespace {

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

// The script a bridge that does not run JavaScript hands to the script host, as it must run.
TEST(ChromeScriptsTest, TheJavaScriptRunnerIsSentAsWritten) {
    EXPECT_EQ(chrome_scripts::runJavaScript(), QString::fromUtf8(kRunJavaScript));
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
    BrowserScriptResult result{true, true, std::nullopt, std::nullopt,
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
