#pragma once

#include "platform/key_codes.h"

#include <QHashFunctions>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <map>
#include <optional>

namespace mivo {

/// One key with the modifier keys held with it: the hotkey of a hotkey trigger and the
/// combination of a keystroke.
///
/// Stored as text, "keycode:40;modifiers:command,shift;display:K". The key code keeps the
/// macOS virtual-key numbering so rule files stay portable; `KeyCodes` maps it to X keysyms.
struct RuleHotkey {
    /// A set of modifier keys, a bit set in the order command, option, control, shift.
    class Modifiers final {
    public:
        enum Member : quint8 {
            command = KeyModifier::command,
            option = KeyModifier::option,
            control = KeyModifier::control,
            shift = KeyModifier::shift,
        };

        constexpr Modifiers() = default;
        constexpr Modifiers(std::initializer_list<Member> members) {
            for (Member member : members) {
                m_rawValue |= member;
            }
        }
        /// Bits outside the four members are dropped.
        static constexpr Modifiers fromRawValue(quint8 rawValue) {
            Modifiers modifiers;
            modifiers.m_rawValue = rawValue & KeyModifier::all;
            return modifiers;
        }
        /// Reads comma-separated modifier names, trimmed and in any letter case; unknown names
        /// are ignored. Never fails.
        static Modifiers fromText(const QString& text);

        constexpr quint8 rawValue() const { return m_rawValue; }
        constexpr bool isEmpty() const { return m_rawValue == 0; }
        constexpr bool contains(Modifiers other) const {
            return (m_rawValue & other.m_rawValue) == other.m_rawValue;
        }
        constexpr bool isSubset(Modifiers of) const { return of.contains(*this); }
        constexpr bool isDisjoint(Modifiers with) const { return (m_rawValue & with.m_rawValue) == 0; }
        constexpr void insert(Modifiers other) { m_rawValue |= other.m_rawValue; }
        constexpr void remove(Modifiers other) { m_rawValue &= ~other.m_rawValue; }

        /// The names of the members present, in member order.
        QStringList names() const;
        /// The members as shown: their key names in chord order joined by "+" (command and
        /// shift: "Shift+Super"); see `KeyCodes::chordText`.
        QString displayText() const;

        friend constexpr Modifiers operator|(Modifiers a, Modifiers b) {
            return fromRawValue(a.m_rawValue | b.m_rawValue);
        }
        friend constexpr Modifiers operator&(Modifiers a, Modifiers b) {
            return fromRawValue(a.m_rawValue & b.m_rawValue);
        }
        friend constexpr Modifiers operator^(Modifiers a, Modifiers b) {
            return fromRawValue(a.m_rawValue ^ b.m_rawValue);
        }
        friend constexpr Modifiers operator-(Modifiers a, Modifiers b) {
            return fromRawValue(a.m_rawValue & ~b.m_rawValue);
        }
        friend constexpr bool operator==(Modifiers, Modifiers) = default;

    private:
        quint8 m_rawValue = 0;
    };

    /// The key's stored code; every hotkey read from text has a code of at most 65535.
    quint32 keyCode = 0;
    Modifiers modifiers;
    /// A single upper-case character ("K", "5") or a key name ("Return", "F5").
    QString keyDisplay;

    /// The stored text form.
    QString textValue() const;
    /// The combination as shown: "Shift+Super+K" (`KeyCodes::chordText`).
    QString displayText() const;

    /// Reads the stored text form; none when it names no key code up to 65535, when the key
    /// has neither a name nor a stored display, or when `requiresModifier` and none of command,
    /// option and control is held (shift alone does not count). Never fails.
    static std::optional<RuleHotkey> fromText(const QString& text, bool requiresModifier);

    /// Trimmed; a single character is upper-cased, anything longer is kept.
    static QString normalizedKeyDisplay(const QString& text);
    /// The key's name when it has one, else the normalised characters it types, else none.
    static std::optional<QString> keyName(quint16 keyCode, const std::optional<QString>& characters);
    /// Names of the keys that type no visible character, by key code.
    static const std::map<quint16, QString>& keyNames();

    /// A hotkey from a key press; none without command, option or control, or without a
    /// display for the key.
    static std::optional<RuleHotkey> fromEvent(const KeyPress& press);

    friend bool operator==(const RuleHotkey&, const RuleHotkey&) = default;
};

/// A key with modifiers as the input actions post it. Its fields always equal those of its
/// combination.
class RuleKeystroke final {
public:
    RuleKeystroke(quint16 keyCode, RuleHotkey::Modifiers modifiers, QString keyDisplay)
        : m_combination{keyCode, modifiers, std::move(keyDisplay)} {}

    const RuleHotkey& combination() const { return m_combination; }
    quint16 keyCode() const { return static_cast<quint16>(m_combination.keyCode); }
    RuleHotkey::Modifiers modifiers() const { return m_combination.modifiers; }
    const QString& keyDisplay() const { return m_combination.keyDisplay; }

    /// A keystroke from a key press, with any modifiers (none included); none without a
    /// display for the key.
    static std::optional<RuleKeystroke> fromKeyEvent(const KeyPress& press);

    /// The platform's paste shortcut (Ctrl+V here).
    static const RuleKeystroke& paste();

    friend bool operator==(const RuleKeystroke&, const RuleKeystroke&) = default;

private:
    RuleHotkey m_combination;
};

inline size_t qHash(RuleHotkey::Modifiers modifiers, size_t seed = 0) noexcept {
    return ::qHash(modifiers.rawValue(), seed);
}

inline size_t qHash(const RuleHotkey& hotkey, size_t seed = 0) noexcept {
    return qHashMulti(seed, hotkey.keyCode, hotkey.modifiers, hotkey.keyDisplay);
}

inline size_t qHash(const RuleKeystroke& keystroke, size_t seed = 0) noexcept {
    return qHash(keystroke.combination(), seed);
}

} // namespace mivo
