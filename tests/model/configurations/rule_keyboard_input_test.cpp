#include "model/configurations/rule_keyboard_input.h"
#include "model/test_values.h"
#include "platform/sim/simulated_input_sources.h"
#include "support/task_helpers.h"

#include <gtest/gtest.h>

using namespace mivo;
using test::value;

namespace {

using Source = RuleKeyboardInputSource;

RuleKeyboardInputItem textItem(QString text) { return {Source::text, std::move(text), std::nullopt}; }

RuleKeyboardInputItem keyItem(std::optional<RuleKeystroke> keystroke) {
    return {Source::key, QString(), std::move(keystroke)};
}

const RuleKeystroke kReturn(36, {}, QStringLiteral("Return"));

} // namespace

TEST(RuleKeyboardInputTest, ReadsItems) {
    struct Case {
        const char* stored;
        RuleKeyboardInputItem item;
    };
    const Case cases[] = {
        {"null", textItem(QString())},
        {R"("hello")", textItem(QString())},
        {"{}", textItem(QString())},
        {R"({"source": "text", "text": " hi\n"})", textItem(QStringLiteral(" hi\n"))},
        {R"({"source": 1, "text": 2})", textItem(QString())},
        // The source is compared exactly: "Key" makes a text item.
        {R"({"source": "Key", "keystroke": "keycode:36;modifiers:;display:Return"})",
         {Source::text, QString(), kReturn}},
        {R"({"source": " key", "keystroke": "keycode:36;modifiers:;display:Return"})",
         {Source::text, QString(), kReturn}},
        {R"({"source": "key", "keystroke": "keycode:36;modifiers:;display:Return"})", keyItem(kReturn)},
        {R"({"source": "key", "keystroke": "keycode:40;modifiers:command,shift;display:K"})",
         keyItem(RuleKeystroke(40, {RuleHotkey::Modifiers::command, RuleHotkey::Modifiers::shift}, "K"))},
        {R"({"source": "key", "keystroke": "keycode:70000;modifiers:command;display:A"})",
         keyItem(std::nullopt)},
        {R"({"source": "key", "keystroke": 36})", keyItem(std::nullopt)},
        {R"({"source": "key", "text": "abc", "keystroke": "keycode:36;modifiers:;display:Return"})",
         {Source::key, QStringLiteral("abc"), kReturn}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RuleKeyboardInputItem::fromComponentValue(value(c.stored)), c.item) << c.stored;
    }
}

TEST(RuleKeyboardInputTest, WritesOnlyTheFieldTheSourceUses) {
    EXPECT_EQ(textItem(QString()).componentValue(), value(R"({"source": "text", "text": ""})"));
    EXPECT_EQ((RuleKeyboardInputItem{Source::text, QStringLiteral("a"), kReturn}).componentValue(),
              value(R"({"source": "text", "text": "a"})"));
    EXPECT_EQ((RuleKeyboardInputItem{Source::key, QStringLiteral("abc"), kReturn}).componentValue(),
              value(R"({"source": "key", "keystroke": "keycode:36;modifiers:;display:Return"})"));
    EXPECT_EQ(keyItem(std::nullopt).componentValue(), value(R"({"source": "key"})"));

    const QList<RuleKeyboardInputItem> items{textItem(QStringLiteral("hi")), keyItem(kReturn)};
    const RuleComponentValue encoded = RuleKeyboardInputSequence::componentValue(items);
    EXPECT_EQ(encoded, value(R"([{"source": "text", "text": "hi"},
                                 {"source": "key", "keystroke": "keycode:36;modifiers:;display:Return"}])"));
    EXPECT_EQ(RuleKeyboardInputSequence::fromComponentValue(encoded), items);
    EXPECT_EQ(RuleKeyboardInputSequence::componentValue({}), value("[]"));
}

TEST(RuleKeyboardInputTest, ReadsSequences) {
    EXPECT_TRUE(RuleKeyboardInputSequence::fromComponentValue(value(R"("abc")")).isEmpty());
    EXPECT_TRUE(RuleKeyboardInputSequence::fromComponentValue(value("null")).isEmpty());
    const auto items =
        RuleKeyboardInputSequence::fromComponentValue(value(R"([3, {"source": "text", "text": "x"}])"));
    EXPECT_EQ(items, (QList{textItem(QString()), textItem(QStringLiteral("x"))}));

    EXPECT_EQ(RuleKeyboardInputSequence::defaultComponentValue(),
              value(R"([{"source": "text", "text": ""}])"));
    EXPECT_EQ(RuleKeyboardInputItem::defaultComponentValue(), value(R"({"source": "text", "text": ""})"));
    EXPECT_FALSE(RuleKeyboardInputSequence::isWithinLimits(
        RuleKeyboardInputSequence::fromComponentValue(RuleKeyboardInputSequence::defaultComponentValue())));
}

TEST(RuleKeyboardInputTest, Limits) {
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units
    ASSERT_EQ(emoji.size(), 2);
    const QList<RuleKeyboardInputItem> hundredA(100, textItem(QStringLiteral("a")));
    auto hundredAndOne = hundredA;
    hundredAndOne.append(textItem(QStringLiteral("a")));
    // A key item's text does not count, however long.
    const auto keyWithText = RuleKeyboardInputItem{Source::key, QString(20000, u'x'), kReturn};

    struct Case {
        const char* name;
        QList<RuleKeyboardInputItem> items;
        bool withinLimits;
    };
    const Case cases[] = {
        {"no items", {}, false},
        {"100 items", hundredA, true},
        {"101 items", hundredAndOne, false},
        {"16384 units in two items", {textItem(QString(8192, u'a')), textItem(QString(8192, u'b'))}, true},
        {"16385 units", {textItem(QString(8192, u'a')), textItem(QString(8193, u'b'))}, false},
        {"emoji counts 2: 16382 + 2", {textItem(QString(16382, u'a') + emoji)}, true},
        {"emoji counts 2: 16383 + 2", {textItem(QString(16383, u'a') + emoji)}, false},
        {"a single blank", {textItem(QStringLiteral(" "))}, true},
        {"an empty text", {textItem(QStringLiteral("a")), textItem(QString())}, false},
        {"a key without keystroke", {keyItem(std::nullopt)}, false},
        {"a key item's text", {textItem(QString(16384, u'a')), keyWithText}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RuleKeyboardInputSequence::isWithinLimits(c.items), c.withinLimits) << c.name;
    }
    const auto fromStored = RuleKeyboardInputSequence::fromComponentValue(
        value(R"([{"source": "Key", "keystroke": "keycode:36;modifiers:;display:Return"}])"));
    EXPECT_FALSE(RuleKeyboardInputSequence::isWithinLimits(fromStored));
}

TEST(RuleInputSourceSelectionTest, AnswersStatusCodes) {
    SimulatedInputSources sources({{QStringLiteral("xkb:us"), QStringLiteral("English (US)")},
                                   {QStringLiteral("pinyin"), QStringLiteral("Pinyin")}});
    EXPECT_EQ(test::runTask(selectRuleInputSource(&sources, QStringLiteral("pinyin"))), 0);
    EXPECT_EQ(sources.selectedInputSource(), "pinyin");
    // Exact identifiers only.
    EXPECT_EQ(test::runTask(selectRuleInputSource(&sources, QStringLiteral("Pinyin"))), -50);
    EXPECT_EQ(test::runTask(selectRuleInputSource(&sources, QString())), -50);
    EXPECT_EQ(test::runTask(selectRuleInputSource(nullptr, QStringLiteral("pinyin"))), -50);
    sources.setSelectionStatus(-1);
    EXPECT_EQ(test::runTask(selectRuleInputSource(&sources, QStringLiteral("xkb:us"))), -1);
    EXPECT_EQ(sources.selectedInputSource(), "pinyin");
}
