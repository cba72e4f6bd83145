#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace mivo {

/// Modifier bits as rule files store them. The names come from the portable stored form; on
/// X11 command is Super (Mod4), option is Alt (Mod1), control is Ctrl and shift is Shift.
namespace KeyModifier {
constexpr quint8 command = 1;
constexpr quint8 option = 2;
constexpr quint8 control = 4;
constexpr quint8 shift = 8;
constexpr quint8 all = command | option | control | shift;
} // namespace KeyModifier

/// How a modifier key is named where the program shows it.
struct KeyModifierName {
    quint8 modifier;
    /// The word on the key chips and in chords ("Ctrl").
    QString name;
    /// The word a tooltip or screen reader uses ("Control").
    QString spokenName;
};

/// A key press as the program sees it: the stored key code, the modifier bits held, and the
/// text the key shows when no modifier is held ("A", "5", ";", "F17"); empty when the key has
/// no text.
struct KeyPress {
    quint16 keyCode = 0;
    quint8 modifiers = 0;
    QString characters;

    friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

/// The one table between stored key codes and X keysyms.
///
/// Stored key codes keep the macOS virtual-key numbering, so rule files stay portable
/// between machines: the code names a key position on an ANSI keyboard, not a character.
/// Every code maps to the keysym that key produces without modifiers on a US layout; the text
/// of each key is the text shown for it in hotkeys and keystrokes.
class KeyCodes final {
public:
    struct Entry {
        quint16 keyCode;
        quint32 keysym;
        QString display;
        /// Keys that type no visible character and are shown by a name ("Return", "F5");
        /// their name always wins over a display text stored with a hotkey.
        bool isNamedKey;
    };

    /// Every key of the table, in key-code order. Built once; thread-safe.
    static const std::vector<Entry>& table();

    static std::optional<quint32> keysym(quint16 keyCode);
    /// The key code of a keysym. Upper-case letters and Shift+Tab's ISO_Left_Tab also map to
    /// their key, since X reports them for the same key with Shift held; so do the keypad's
    /// KP_End, KP_Down and the like, which its digit keys report with Num Lock off.
    static std::optional<quint16> keyCode(quint32 keysym);
    static std::optional<QString> display(quint16 keyCode);

    /// The X modifier mask (ShiftMask, ControlMask, Mod1Mask, Mod4Mask) for modifier bits, as
    /// passed to a key grab.
    static quint16 xModifierMask(quint8 modifiers);
    /// The modifier bits held in an X event state; lock and other modifiers are ignored.
    static quint8 modifiersFromXState(quint16 state);

    /// A key press from an X key event: its keysym and state, and `keyKeysyms`, the keysyms
    /// its X key code carries in the current layout, in the keymap's order (the unshifted
    /// level first). The key is the first of those with a stored key code, whatever shift
    /// level the press used (Shift+1 reports "!", which no key of the table carries, on the
    /// "1" key); the event's keysym decides when none has one or the layout is not known.
    /// None when no keysym has a stored key code.
    static std::optional<KeyPress> keyPressFromX(quint32 keysym, quint16 state,
                                                 const std::vector<quint32>& keyKeysyms = {});

    /// The modifiers in the order every chord shows them, with the names the desktop's own
    /// shortcut settings use: Ctrl, Alt, Shift, Super (command is Super, option is Alt). The
    /// names are the keycaps', the same in every language.
    static const std::vector<KeyModifierName>& modifierNames();
    /// A chord as shown to the user: the names of the held modifiers in `modifierNames` order
    /// and then the key, joined by "+" ("Ctrl+Alt+Shift+Super+K", "Super+F9"); only the
    /// modifiers' names when `key` is empty ("Shift+Super"). The stored form never changes.
    static QString chordText(quint8 modifiers, const QString& key = {});

    /// The keystroke that pastes in applications here: Ctrl+V. The paste action posts it and
    /// the self-trigger check recognises it, so both use this one call.
    static KeyPress pasteKeystroke();
};

} // namespace mivo
