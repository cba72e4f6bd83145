#include "platform/key_codes.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <utility>

namespace mivo {

namespace {

// X modifier masks (X.h).
constexpr quint16 kShiftMask = 0x01;
constexpr quint16 kControlMask = 0x04;
constexpr quint16 kMod1Mask = 0x08; // Alt
constexpr quint16 kMod4Mask = 0x40; // Super

// Keysyms outside the Latin-1 range that only serve as aliases (keysymdef.h).
constexpr quint32 kIsoLeftTab = 0xfe20;

// What the keypad's digit and decimal keys report with Num Lock off (keysymdef.h): the same
// keys, so the same stored codes (KP_Insert is KP_0, KP_End KP_1 and so on; KP_Delete is the
// decimal key).
constexpr std::pair<quint32, quint16> kKeypadNavigationAliases[] = {
    {0xff9e, 82}, {0xff9c, 83}, {0xff99, 84}, {0xff9b, 85}, {0xff96, 86}, {0xff9d, 87},
    {0xff98, 88}, {0xff95, 89}, {0xff97, 91}, {0xff9a, 92}, {0xff9f, 65},
};

struct Tables {
    std::vector<KeyCodes::Entry> entries;
    QHash<quint16, std::size_t> byKeyCode;
    QHash<quint32, quint16> byKeysym;
};

std::vector<KeyCodes::Entry> buildEntries() {
    const auto key = [](quint16 code, quint32 keysym, const char* text) {
        return KeyCodes::Entry{code, keysym, QString::fromUtf8(text), false};
    };
    const auto named = [](quint16 code, quint32 keysym, const char* name) {
        return KeyCodes::Entry{code, keysym, QString::fromUtf8(name), true};
    };
    // Function keys beyond F16 have no name in the stored form's name list: their text
    // comes from here as characters do.
    const auto function = [](quint16 code, int number, bool isNamed) {
        return KeyCodes::Entry{code, static_cast<quint32>(0xffbe + number - 1),
                               QStringLiteral("F%1").arg(number), isNamed};
    };
    std::vector<KeyCodes::Entry> entries = {
        key(0, 0x61, "A"),
        key(1, 0x73, "S"),
        key(2, 0x64, "D"),
        key(3, 0x66, "F"),
        key(4, 0x68, "H"),
        key(5, 0x67, "G"),
        key(6, 0x7a, "Z"),
        key(7, 0x78, "X"),
        key(8, 0x63, "C"),
        key(9, 0x76, "V"),
        key(10, 0xa7, "§"), // the ISO section key
        key(11, 0x62, "B"),
        key(12, 0x71, "Q"),
        key(13, 0x77, "W"),
        key(14, 0x65, "E"),
        key(15, 0x72, "R"),
        key(16, 0x79, "Y"),
        key(17, 0x74, "T"),
        key(18, 0x31, "1"),
        key(19, 0x32, "2"),
        key(20, 0x33, "3"),
        key(21, 0x34, "4"),
        key(22, 0x36, "6"),
        key(23, 0x35, "5"),
        key(24, 0x3d, "="),
        key(25, 0x39, "9"),
        key(26, 0x37, "7"),
        key(27, 0x2d, "-"),
        key(28, 0x38, "8"),
        key(29, 0x30, "0"),
        key(30, 0x5d, "]"),
        key(31, 0x6f, "O"),
        key(32, 0x75, "U"),
        key(33, 0x5b, "["),
        key(34, 0x69, "I"),
        key(35, 0x70, "P"),
        named(36, 0xff0d, "Return"),
        key(37, 0x6c, "L"),
        key(38, 0x6a, "J"),
        key(39, 0x27, "'"),
        key(40, 0x6b, "K"),
        key(41, 0x3b, ";"),
        key(42, 0x5c, "\\"),
        key(43, 0x2c, ","),
        key(44, 0x2f, "/"),
        key(45, 0x6e, "N"),
        key(46, 0x6d, "M"),
        key(47, 0x2e, "."),
        named(48, 0xff09, "Tab"),
        named(49, 0x20, "Space"),
        key(50, 0x60, "`"),
        named(51, 0xff08, "Delete"), // BackSpace
        named(53, 0xff1b, "Escape"),
        function(64, 17, false),
        key(65, 0xffae, "."), // keypad decimal
        key(67, 0xffaa, "*"),
        key(69, 0xffab, "+"),
        named(71, 0xff0b, "Clear"),
        key(72, 0x1008ff13, "Volume Up"),
        key(73, 0x1008ff11, "Volume Down"),
        key(74, 0x1008ff12, "Mute"),
        key(75, 0xffaf, "/"),
        named(76, 0xff8d, "Enter"), // keypad enter
        key(78, 0xffad, "-"),
        function(79, 18, false),
        function(80, 19, false),
        key(81, 0xffbd, "="),
        key(82, 0xffb0, "0"),
        key(83, 0xffb1, "1"),
        key(84, 0xffb2, "2"),
        key(85, 0xffb3, "3"),
        key(86, 0xffb4, "4"),
        key(87, 0xffb5, "5"),
        key(88, 0xffb6, "6"),
        key(89, 0xffb7, "7"),
        function(90, 20, false),
        key(91, 0xffb8, "8"),
        key(92, 0xffb9, "9"),
        function(96, 5, true),
        function(97, 6, true),
        function(98, 7, true),
        function(99, 3, true),
        function(100, 8, true),
        function(101, 9, true),
        function(103, 11, true),
        function(105, 13, true),
        function(106, 16, true),
        function(107, 14, true),
        function(109, 10, true),
        function(111, 12, true),
        function(113, 15, true),
        named(114, 0xff6a, "Help"),
        named(115, 0xff50, "Home"),
        named(116, 0xff55, "Page Up"),
        named(117, 0xffff, "Forward Delete"), // Delete
        function(118, 4, true),
        named(119, 0xff57, "End"),
        function(120, 2, true),
        named(121, 0xff56, "Page Down"),
        function(122, 1, true),
        named(123, 0xff51, "Left Arrow"),
        named(124, 0xff53, "Right Arrow"),
        named(125, 0xff54, "Down Arrow"),
        named(126, 0xff52, "Up Arrow"),
    };
    return entries;
}

const Tables& tables() {
    static const Tables instance = [] {
        Tables t;
        t.entries = buildEntries();
        for (std::size_t i = 0; i < t.entries.size(); ++i) {
            const KeyCodes::Entry& entry = t.entries[i];
            Q_ASSERT(!t.byKeyCode.contains(entry.keyCode));
            Q_ASSERT(!t.byKeysym.contains(entry.keysym));
            t.byKeyCode.insert(entry.keyCode, i);
            t.byKeysym.insert(entry.keysym, entry.keyCode);
        }
        for (quint32 upper = 0x41; upper <= 0x5a; ++upper) {
            t.byKeysym.insert(upper, t.byKeysym.value(upper + 0x20));
        }
        t.byKeysym.insert(kIsoLeftTab, 48);
        for (const auto& [keysym, code] : kKeypadNavigationAliases) {
            t.byKeysym.insert(keysym, code);
        }
        return t;
    }();
    return instance;
}

const KeyCodes::Entry* entryFor(quint16 keyCode) {
    const Tables& t = tables();
    const auto found = t.byKeyCode.constFind(keyCode);
    return found == t.byKeyCode.cend() ? nullptr : &t.entries[*found];
}

} // namespace

const std::vector<KeyCodes::Entry>& KeyCodes::table() { return tables().entries; }

std::optional<quint32> KeyCodes::keysym(quint16 keyCode) {
    const Entry* entry = entryFor(keyCode);
    return entry ? std::optional(entry->keysym) : std::nullopt;
}

std::optional<quint16> KeyCodes::keyCode(quint32 keysym) {
    const Tables& t = tables();
    const auto found = t.byKeysym.constFind(keysym);
    return found == t.byKeysym.cend() ? std::nullopt : std::optional(*found);
}

std::optional<QString> KeyCodes::display(quint16 keyCode) {
    const Entry* entry = entryFor(keyCode);
    return entry ? std::optional(entry->display) : std::nullopt;
}

quint16 KeyCodes::xModifierMask(quint8 modifiers) {
    quint16 mask = 0;
    if (modifiers & KeyModifier::command) {
        mask |= kMod4Mask;
    }
    if (modifiers & KeyModifier::option) {
        mask |= kMod1Mask;
    }
    if (modifiers & KeyModifier::control) {
        mask |= kControlMask;
    }
    if (modifiers & KeyModifier::shift) {
        mask |= kShiftMask;
    }
    return mask;
}

quint8 KeyCodes::modifiersFromXState(quint16 state) {
    quint8 modifiers = 0;
    if (state & kMod4Mask) {
        modifiers |= KeyModifier::command;
    }
    if (state & kMod1Mask) {
        modifiers |= KeyModifier::option;
    }
    if (state & kControlMask) {
        modifiers |= KeyModifier::control;
    }
    if (state & kShiftMask) {
        modifiers |= KeyModifier::shift;
    }
    return modifiers;
}

std::optional<KeyPress> KeyCodes::keyPressFromX(quint32 keysym, quint16 state,
                                                const std::vector<quint32>& keyKeysyms) {
    std::optional<quint16> code;
    for (const quint32 level : keyKeysyms) {
        if ((code = keyCode(level))) {
            break;
        }
    }
    if (!code) {
        code = keyCode(keysym);
    }
    if (!code) {
        return std::nullopt;
    }
    return KeyPress{*code, modifiersFromXState(state), entryFor(*code)->display};
}

const std::vector<KeyModifierName>& KeyCodes::modifierNames() {
    static const std::vector<KeyModifierName> names{
        {KeyModifier::control, QStringLiteral("Ctrl"), QStringLiteral("Control")},
        {KeyModifier::option, QStringLiteral("Alt"), QStringLiteral("Alt")},
        {KeyModifier::shift, QStringLiteral("Shift"), QStringLiteral("Shift")},
        {KeyModifier::command, QStringLiteral("Super"), QStringLiteral("Super")},
    };
    return names;
}

QString KeyCodes::chordText(quint8 modifiers, const QString& key) {
    QStringList parts;
    for (const KeyModifierName& name : modifierNames()) {
        if (modifiers & name.modifier) {
            parts.append(name.name);
        }
    }
    if (!key.isEmpty()) {
        parts.append(key);
    }
    return parts.join(QLatin1Char('+'));
}

KeyPress KeyCodes::pasteKeystroke() { return KeyPress{9, KeyModifier::control, QStringLiteral("V")}; }

} // namespace mivo
