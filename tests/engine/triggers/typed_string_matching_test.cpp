
#include "engine/triggers/typed_string_test_keys.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

using test::typedStringKey;
using test::typedStringSubscriptions;

using Support = TypedStringTriggerSupport;

TEST(TypedStringMatching, TheSignatureOfATargetIsItsBase64AndMode) {
    const QString signature =
        Support::subscriptionSignature(QStringLiteral("Hello"), TypedStringMatchCase::ignore);
    EXPECT_EQ(signature, QStringLiteral("target:SGVsbG8=&match-case:ignore"));
    EXPECT_EQ(Support::decodeSubscription(signature),
              (Support::Subscription{QStringLiteral("Hello"), QStringLiteral("hello"),
                                     TypedStringMatchCase::ignore}));
}

TEST(TypedStringMatching, OnlyTheLongestTargetsTheTypedTextEndsWithMatch) {
    using enum TypedStringMatchCase;
    const struct {
        const char* typed;
        std::vector<std::pair<QString, TypedStringMatchCase>> targets;
        QStringList expected; // "target/mode" in key order
    } cases[] = {
        {"hello", {{"lo", exact}, {"hello", exact}}, {"hello/exact"}},
        {"halo", {{"lo", exact}, {"hello", exact}}, {"lo/exact"}},
        {"xHi", {{"Hi", exact}, {"Hi", ignore}}, {"Hi/exact", "Hi/ignore"}},
        {"xhi", {{"Hi", exact}, {"Hi", ignore}}, {"Hi/ignore"}},
        {"XHI", {{"hi", ignore}}, {"hi/ignore"}},
        // Canonically equivalent: a precomposed é and e with a combining acute.
        {"caf\u0065\u0301", {{"\u00e9", exact}}, {"\u00e9/exact"}},
        {"caf\u00e9", {{"e\u0301", exact}}, {"e\u0301/exact"}},
        // Whole characters only: the accent belongs to the e before it.
        {"e\u0301", {{"\u0301", exact}}, {}},
        {"abc", {{"abd", exact}}, {}},
        {"", {{"a", exact}}, {}},
        {"abc", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        QStringList matched;
        for (const Support::Match& match :
             Support::longestMatches(QString::fromUtf8(c.typed), typedStringSubscriptions(c.targets))) {
            const auto decoded = Support::decodeSubscription(match.subscriptionKey.signature);
            ASSERT_TRUE(decoded);
            EXPECT_EQ(match.targetString, decoded->targetString);
            matched.append(match.targetString + u'/' + rawValue(decoded->matchCase));
        }
        std::sort(matched.begin(), matched.end());
        EXPECT_EQ(matched, c.expected);
    }
}

TEST(TypedStringMatching, TypedCharactersAreThoseWithAVisibleOrSpaceCodePoint) {
    for (const char* typed : {"a", " ", "\u00e9", "e\u0301", "\U0001F44D", "\u00a0"}) {
        EXPECT_TRUE(Support::isTypedCharacter(QString::fromUtf8(typed))) << typed;
    }
    for (const char* control : {"\r", "\n", "\t", "\x1b", "\x7f", "\u200d", "\u200e"}) {
        EXPECT_FALSE(Support::isTypedCharacter(QString::fromUtf8(control)));
    }
}

TEST(TypedStringMatching, CharactersAreCountedAsReadersSeeThem) {
    const QString text = QStringLiteral("a\u0065\u0301\U0001F44Db");
    EXPECT_EQ(Support::characterCount(text), 4);
    EXPECT_EQ(Support::characters(text), (QStringList{QStringLiteral("a"), QStringLiteral("e\u0301"),
                                                      QStringLiteral("\U0001F44D"), QStringLiteral("b")}));
    EXPECT_EQ(Support::lastCharacters(text, 3), QStringLiteral("\u0065\u0301\U0001F44Db"));
    EXPECT_EQ(Support::lastCharacters(text, 9), text);
    EXPECT_EQ(Support::lastCharacters(text, 0), QString());
    EXPECT_EQ(Support::droppingLastCharacters(text, 2), QStringLiteral("a\u0065\u0301"));
    EXPECT_EQ(Support::droppingLastCharacters(text, 4), QString());
}

TEST(TypedStringMatching, ThePayloadNamesTheTypedTextAndTheTarget) {
    EXPECT_EQ(Support::payload(QStringLiteral("abc"), QStringLiteral("xabc")),
              (RuleComponentValue::Dictionary{
                  {QStringLiteral("typedString"), RuleComponentValue::string(QStringLiteral("xabc"))},
                  {QStringLiteral("matchedString"), RuleComponentValue::string(QStringLiteral("abc"))}}));
}

} // namespace
} // namespace mivo
