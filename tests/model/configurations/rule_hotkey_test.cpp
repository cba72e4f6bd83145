#include "model/configurations/rule_hotkey.h"

#include <gtest/gtest.h>

using namespace mivo;

namespace {

using M = RuleHotkey::Modifiers;

struct TextCase {
    const char* text;
    bool requiresModifier;
    std::optional<RuleHotkey> expected;
};

RuleHotkey hotkey(quint32 code, M modifiers, const char* display) {
    return RuleHotkey{code, modifiers, QString::fromUtf8(display)};
}

} // namespace

TEST(RuleHotkeyTest, ReadsTheTextForm) {
    const TextCase cases[] = {
        {" KeyCode : 40 ; Modifiers: Shift , COMMAND ;display: k", true,
         hotkey(40, {M::command, M::shift}, "K")},
        // The name table wins over the stored display.
        {"keycode:36;modifiers:command;display:Enter", true, hotkey(36, {M::command}, "Return")},
        {"keycode:40;modifiers:shift;display:K", true, std::nullopt},
        {"keycode:40;modifiers:shift;display:K", false, hotkey(40, {M::shift}, "K")},
        {"keycode:65536;modifiers:command;display:K", true, std::nullopt},
        {"keycode:65535;modifiers:command;display:K", true, hotkey(65535, {M::command}, "K")},
        {"keycode:4294967296;modifiers:command;display:K", true, std::nullopt},
        {"keycode:abc;modifiers:command;display:K", true, std::nullopt},
        {"keycode: ;modifiers:command;display:K", true, std::nullopt},
        {"modifiers:command;display:K", true, std::nullopt},
        {"", false, std::nullopt},
        {"keycode:+40;modifiers:command;display:K", true, hotkey(40, {M::command}, "K")},
        {"keycode:-0;modifiers:command;display:A", true, hotkey(0, {M::command}, "A")},
        {"keycode:-1;modifiers:command;display:A", true, std::nullopt},
        // No display and no name.
        {"keycode:40;modifiers:command", true, std::nullopt},
        {"keycode:49;modifiers:command", true, hotkey(49, {M::command}, "Space")},
        // Later pieces replace earlier ones; "keycode:" with nothing after is ignored.
        {"keycode:12;keycode:13;modifiers:command;display:Q", true, hotkey(13, {M::command}, "Q")},
        {"keycode:12;keycode:;modifiers:command;display:Q", true, hotkey(12, {M::command}, "Q")},
        // A display of blanks sets the empty display.
        {"keycode:40;modifiers:command;display: ", true, hotkey(40, {M::command}, "")},
        {"keycode:36;modifiers:;display:Return", false, hotkey(36, {}, "Return")},
        {"keycode:36;modifiers:;display:Return", true, std::nullopt},
        {"keycode:36;bogus;:x;other:1;modifiers:control", true, hotkey(36, {M::control}, "Return")},
        // The semicolon key's display survives its own separator.
        {"keycode:41;modifiers:command;display:;", true, hotkey(41, {M::command}, ";")},
        {"display:;", false, std::nullopt},
        {"keycode:1;modifiers:option;display:ß", true, hotkey(1, {M::option}, "SS")},
        {"keycode:1;modifiers:option;display:e\u0301", true, hotkey(1, {M::option}, "E\u0301")},
        {"keycode:1;modifiers:option;display:ab", true, hotkey(1, {M::option}, "ab")},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(RuleHotkey::fromText(QString::fromUtf8(c.text), c.requiresModifier), c.expected)
            << c.text << " requiresModifier=" << c.requiresModifier;
    }
}

TEST(RuleHotkeyTest, WritesTheTextFormAndReadsItBack) {
    const RuleHotkey commandShiftK = hotkey(40, {M::shift, M::command}, "K");
    EXPECT_EQ(commandShiftK.textValue(), "keycode:40;modifiers:command,shift;display:K");
    EXPECT_EQ(hotkey(36, {}, "Return").textValue(), "keycode:36;modifiers:;display:Return");

    const RuleHotkey samples[] = {
        commandShiftK,
        hotkey(36, {}, "Return"),
        hotkey(41, {M::control}, ";"),
        hotkey(41, {}, ";"),
        hotkey(27, {M::command, M::option, M::control, M::shift}, "-"),
        hotkey(64, {M::option}, "F17"),
    };
    for (const RuleHotkey& sample : samples) {
        EXPECT_EQ(RuleHotkey::fromText(sample.textValue(), false), sample)
            << sample.textValue().toStdString();
    }
    EXPECT_EQ(
        RuleHotkey::fromText(" KeyCode : 40 ; Modifiers: Shift , COMMAND ;display: k", true)->textValue(),
        "keycode:40;modifiers:command,shift;display:K");
}

TEST(RuleHotkeyTest, ModifierSets) {
    EXPECT_EQ(M::fromText("cmd, option,,Control"), (M{M::option, M::control}));
    EXPECT_EQ(M::fromText(""), M{});
    EXPECT_EQ(M::fromText(" SHIFT\n,command"), (M{M::command, M::shift}));
    EXPECT_EQ((M{M::shift, M::command}).names(), (QStringList{"command", "shift"}));
    EXPECT_EQ((M{M::shift, M::command}).displayText(), "Shift+Super");
    EXPECT_EQ((M{M::command, M::option, M::control, M::shift}).displayText(), "Ctrl+Alt+Shift+Super");
    EXPECT_TRUE(M{}.names().isEmpty());

    const M commandShift{M::command, M::shift};
    EXPECT_EQ(commandShift.rawValue(), 9);
    EXPECT_TRUE(commandShift.contains({M::shift}));
    EXPECT_FALSE(commandShift.contains({M::shift, M::option}));
    EXPECT_EQ(commandShift - M{M::shift}, M{M::command});
    EXPECT_EQ(commandShift ^ (M{M::shift, M::option}), (M{M::command, M::option}));
    EXPECT_EQ(commandShift & (M{M::shift, M::option}), M{M::shift});
    EXPECT_TRUE((M{M::shift}).isSubset(commandShift));
    EXPECT_TRUE(commandShift.isDisjoint({M::option}));
    EXPECT_EQ(M::fromRawValue(0xff).rawValue(), 15);
}

TEST(RuleHotkeyTest, ShowsLinuxKeyNamesAndStoresTheSameForm) {
    const struct {
        const char* stored;
        const char* shown;
    } cases[] = {
        {"keycode:101;modifiers:command;display:F9", "Super+F9"},
        {"keycode:40;modifiers:command,shift;display:K", "Shift+Super+K"},
        {"keycode:49;modifiers:option,control;display:Space", "Ctrl+Alt+Space"},
        {"keycode:27;modifiers:command,option,control,shift;display:-", "Ctrl+Alt+Shift+Super+-"},
    };
    for (const auto& c : cases) {
        const std::optional<RuleHotkey> hotkey = RuleHotkey::fromText(c.stored, true);
        ASSERT_TRUE(hotkey) << c.stored;
        EXPECT_EQ(hotkey->displayText(), c.shown) << c.stored;
        EXPECT_EQ(hotkey->textValue(), c.stored);
    }
}

TEST(RuleHotkeyTest, KeyNamesAndDisplays) {
    const std::map<quint16, QString>& names = RuleHotkey::keyNames();
    EXPECT_EQ(names.size(), 33u);
    const std::pair<quint16, const char*> expected[] = {
        {36, "Return"},
        {48, "Tab"},
        {49, "Space"},
        {51, "Delete"},
        {53, "Escape"},
        {71, "Clear"},
        {76, "Enter"},
        {96, "F5"},
        {99, "F3"},
        {106, "F16"},
        {114, "Help"},
        {116, "Page Up"},
        {117, "Forward Delete"},
        {121, "Page Down"},
        {122, "F1"},
        {126, "Up Arrow"},
    };
    for (const auto& [code, name] : expected) {
        ASSERT_TRUE(names.count(code)) << code;
        EXPECT_EQ(names.at(code), name);
    }
    EXPECT_EQ(names.count(64), 0u); // F17 is shown from its text, not by name

    EXPECT_EQ(RuleHotkey::keyName(36, QStringLiteral("x")), "Return");
    EXPECT_EQ(RuleHotkey::keyName(0, QStringLiteral(" a ")), "A");
    EXPECT_EQ(RuleHotkey::keyName(0, QStringLiteral("  ")), std::nullopt);
    EXPECT_EQ(RuleHotkey::keyName(0, std::nullopt), std::nullopt);
    // One grapheme is shown in capitals, whatever it is made of; a longer text as it is.
    const std::pair<QString, QString> displays[] = {
        {QStringLiteral(" page up "), QStringLiteral("page up")},
        {QStringLiteral("k"), QStringLiteral("K")},
        {QStringLiteral(" \u00e9 "), QStringLiteral("\u00c9")},
        {QStringLiteral("e\u0301"), QStringLiteral("E\u0301")},
        {QString::fromUcs4(U"\U00010428"), QString::fromUcs4(U"\U00010400")},
        {QStringLiteral("ab"), QStringLiteral("ab")},
    };
    for (const auto& [text, shown] : displays) {
        EXPECT_EQ(RuleHotkey::normalizedKeyDisplay(text), shown) << text.toStdString();
    }
}

TEST(RuleHotkeyTest, FromKeyPresses) {
    // Shift alone makes a keystroke but no hotkey.
    const KeyPress shiftK{40, KeyModifier::shift, "k"};
    EXPECT_EQ(RuleHotkey::fromEvent(shiftK), std::nullopt);
    const std::optional<RuleKeystroke> keystroke = RuleKeystroke::fromKeyEvent(shiftK);
    ASSERT_TRUE(keystroke);
    EXPECT_EQ(keystroke->combination(), hotkey(40, {M::shift}, "K"));
    EXPECT_EQ(keystroke->keyCode(), 40);
    EXPECT_EQ(keystroke->modifiers(), M{M::shift});
    EXPECT_EQ(keystroke->keyDisplay(), "K");

    EXPECT_EQ(RuleHotkey::fromEvent(KeyPress{49, KeyModifier::control, " "}),
              hotkey(49, {M::control}, "Space"));
    EXPECT_EQ(RuleHotkey::fromEvent(KeyPress{0, KeyModifier::command | 0x80, "a"}),
              hotkey(0, {M::command}, "A"));
    EXPECT_EQ(RuleHotkey::fromEvent(KeyPress{52, KeyModifier::command, ""}), std::nullopt);
    EXPECT_EQ(RuleKeystroke::fromKeyEvent(KeyPress{52, 0, ""}), std::nullopt);

    // The X path: a keysym with its event state through the key-code table.
    const std::optional<KeyPress> fromX = KeyCodes::keyPressFromX(0xffce, 0x40 | 0x01);
    ASSERT_TRUE(fromX);
    EXPECT_EQ(RuleHotkey::fromEvent(*fromX), hotkey(64, {M::command, M::shift}, "F17"));
}

TEST(RuleHotkeyTest, PasteIsThePlatformPasteKeystroke) {
    const RuleKeystroke& paste = RuleKeystroke::paste();
    EXPECT_EQ(paste.keyCode(), 9);
    EXPECT_EQ(paste.modifiers(), M{M::control});
    EXPECT_EQ(paste.keyDisplay(), "V");
    EXPECT_EQ(paste.combination().textValue(), "keycode:9;modifiers:control;display:V");
}
