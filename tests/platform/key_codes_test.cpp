#include "platform/key_codes.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace mivo;

namespace {

std::optional<QString> displayOfKeysym(quint32 keysym) {
    const std::optional<quint16> code = KeyCodes::keyCode(keysym);
    return code ? KeyCodes::display(*code) : std::nullopt;
}

} // namespace

TEST(KeyCodesTest, EveryEntryRoundTripsBetweenKeyCodeAndKeysym) {
    QSet<quint16> codes;
    QSet<quint32> keysyms;
    for (const KeyCodes::Entry& entry : KeyCodes::table()) {
        EXPECT_FALSE(codes.contains(entry.keyCode)) << entry.keyCode;
        EXPECT_FALSE(keysyms.contains(entry.keysym)) << entry.keysym;
        codes.insert(entry.keyCode);
        keysyms.insert(entry.keysym);
        EXPECT_EQ(KeyCodes::keysym(entry.keyCode), entry.keysym) << entry.keyCode;
        EXPECT_EQ(KeyCodes::keyCode(entry.keysym), entry.keyCode) << entry.keyCode;
        EXPECT_FALSE(entry.display.isEmpty()) << entry.keyCode;
    }
}

TEST(KeyCodesTest, CoversTheKeysRulesName) {
    // keysym, key code, display
    const struct {
        quint32 keysym;
        quint16 keyCode;
        const char* display;
    } cases[] = {
        {0x61, 0, "A"},
        {0x7a, 6, "Z"},
        {0x6b, 40, "K"},
        {0x76, 9, "V"},
        {0x30, 29, "0"},
        {0x31, 18, "1"},
        {0x35, 23, "5"},
        {0x39, 25, "9"},
        {0xffbe, 122, "F1"},
        {0xffc2, 96, "F5"},
        {0xffc9, 111, "F12"},
        {0xffcd, 106, "F16"},
        {0xffce, 64, "F17"},
        {0xffd1, 90, "F20"},
        {0xff51, 123, "Left Arrow"},
        {0xff52, 126, "Up Arrow"},
        {0xff53, 124, "Right Arrow"},
        {0xff54, 125, "Down Arrow"},
        {0xff0d, 36, "Return"},
        {0xff09, 48, "Tab"},
        {0x20, 49, "Space"},
        {0xff08, 51, "Delete"},
        {0xffff, 117, "Forward Delete"},
        {0xff1b, 53, "Escape"},
        {0x3b, 41, ";"},
        {0x27, 39, "'"},
        {0x2c, 43, ","},
        {0x2e, 47, "."},
        {0x2f, 44, "/"},
        {0x5c, 42, "\\"},
        {0x5b, 33, "["},
        {0x5d, 30, "]"},
        {0x2d, 27, "-"},
        {0x3d, 24, "="},
        {0x60, 50, "`"},
        {0xff8d, 76, "Enter"},
        {0xffb0, 82, "0"},
        {0xffb9, 92, "9"},
        {0xffaa, 67, "*"},
        {0xffab, 69, "+"},
        {0xffad, 78, "-"},
        {0xffaf, 75, "/"},
        {0xffae, 65, "."},
        {0xffbd, 81, "="},
        {0xff50, 115, "Home"},
        {0xff57, 119, "End"},
        {0xff55, 116, "Page Up"},
        {0xff56, 121, "Page Down"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeyCodes::keyCode(c.keysym), c.keyCode) << c.display;
        EXPECT_EQ(KeyCodes::keysym(c.keyCode), c.keysym) << c.display;
        EXPECT_EQ(KeyCodes::display(c.keyCode), QString::fromUtf8(c.display));
    }
    int letters = 0;
    for (quint32 keysym = 0x61; keysym <= 0x7a; ++keysym) {
        letters += KeyCodes::keyCode(keysym).has_value();
    }
    EXPECT_EQ(letters, 26);
    for (int number = 1; number <= 20; ++number) {
        EXPECT_EQ(displayOfKeysym(0xffbe + number - 1), QStringLiteral("F%1").arg(number));
    }
}

TEST(KeyCodesTest, ShiftedKeysymsOfTheSameKeyMapToItsCode) {
    EXPECT_EQ(KeyCodes::keyCode(0x4b), 40);   // K
    EXPECT_EQ(KeyCodes::keyCode(0xfe20), 48); // ISO_Left_Tab
    EXPECT_EQ(KeyCodes::keysym(40), 0x6bu);
    EXPECT_EQ(KeyCodes::keyCode(0x12345), std::nullopt);
    EXPECT_EQ(KeyCodes::keysym(52), std::nullopt);
}

TEST(KeyCodesTest, ModifiersMapToXMasksAndBack) {
    EXPECT_EQ(KeyCodes::xModifierMask(KeyModifier::command), 0x40);
    EXPECT_EQ(KeyCodes::xModifierMask(KeyModifier::option), 0x08);
    EXPECT_EQ(KeyCodes::xModifierMask(KeyModifier::control), 0x04);
    EXPECT_EQ(KeyCodes::xModifierMask(KeyModifier::shift), 0x01);
    for (quint8 bits = 0; bits <= KeyModifier::all; ++bits) {
        EXPECT_EQ(KeyCodes::modifiersFromXState(KeyCodes::xModifierMask(bits)), bits);
    }
    // Caps Lock (0x02) and Num Lock (Mod2, 0x10) are not modifiers of a hotkey.
    EXPECT_EQ(KeyCodes::modifiersFromXState(0x02 | 0x10 | 0x04), KeyModifier::control);
}

TEST(KeyCodesTest, KeyPressFromXCarriesTheTableText) {
    EXPECT_EQ(KeyCodes::keyPressFromX(0x4b, 0x41),
              (KeyPress{40, KeyModifier::command | KeyModifier::shift, "K"}));
    EXPECT_EQ(KeyCodes::keyPressFromX(0xffce, 0), (KeyPress{64, 0, "F17"}));
    EXPECT_EQ(KeyCodes::keyPressFromX(0x12345, 0), std::nullopt);
}

TEST(KeyCodesTest, AShiftedPressIsTheKeyItsKeyCodeCarriesInTheLayout) {
    constexpr quint16 controlShift = 0x04 | 0x01;
    const quint8 held = KeyModifier::control | KeyModifier::shift;
    const struct {
        const char* name;
        quint32 keysym;
        std::vector<quint32> keyKeysyms;
        std::optional<KeyPress> expected;
    } cases[] = {
        {"US Shift+1 reports exclam", 0x21, {0x31, 0x21}, KeyPress{18, held, "1"}},
        {"US Shift+/ reports question", 0x3f, {0x2f, 0x3f}, KeyPress{44, held, "/"}},
        // German Shift+7 reports slash, which the US table has on another key: the key is 7.
        {"German Shift+7 reports slash", 0x2f, {0x37, 0x2f, 0x37, 0x2f}, KeyPress{26, held, "7"}},
        {"French digit key, unshifted ampersand first", 0x21, {0x26, 0x31}, KeyPress{18, held, "1"}},
        {"a letter keeps its key", 0x4b, {0x6b, 0x4b}, KeyPress{40, held, "K"}},
        {"no layout: a shifted symbol has no key", 0x21, {}, std::nullopt},
        {"no level of the key has a code: the event's keysym", 0x6b, {0x6c7, 0x6e7}, KeyPress{40, held, "K"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeyCodes::keyPressFromX(c.keysym, controlShift, c.keyKeysyms), c.expected) << c.name;
    }
}

TEST(KeyCodesTest, PasteIsControlV) {
    EXPECT_EQ(KeyCodes::pasteKeystroke(), (KeyPress{9, KeyModifier::control, "V"}));
    EXPECT_EQ(KeyCodes::keysym(KeyCodes::pasteKeystroke().keyCode), 0x76u);
}

TEST(KeyCodesTest, ChordsNameTheModifiersAsLinuxDoesInOneOrder) {
    using namespace KeyModifier;
    const struct {
        quint8 modifiers;
        const char* key;
        const char* shown;
    } cases[] = {
        {command, "F9", "Super+F9"},
        {control, "K", "Ctrl+K"},
        {option, "K", "Alt+K"},
        {shift, "Tab", "Shift+Tab"},
        {command | shift, "K", "Shift+Super+K"},
        {command | option, "Space", "Alt+Super+Space"},
        {control | option | shift, "Delete", "Ctrl+Alt+Shift+Delete"},
        {command | option | control | shift, "-", "Ctrl+Alt+Shift+Super+-"},
        {0, "F17", "F17"},
        // Without a key: the modifiers alone, as a click's held keys read.
        {command | shift, "", "Shift+Super"},
        {control | command, "", "Ctrl+Super"},
        {0, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeyCodes::chordText(c.modifiers, QString::fromUtf8(c.key)), QString::fromUtf8(c.shown))
            << int(c.modifiers) << c.key;
    }
    QStringList order;
    for (const KeyModifierName& name : KeyCodes::modifierNames()) {
        order.append(name.name);
    }
    EXPECT_EQ(order, (QStringList{"Ctrl", "Alt", "Shift", "Super"}));
}
