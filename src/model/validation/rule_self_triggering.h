#pragma once

#include "model/configurations/rule_hotkey.h"
#include "model/configurations/rule_keyboard_input.h"
#include "model/configurations/rule_text_composition.h"

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

namespace mivo {

struct RuleComponentInstance;

/// A key combination as the self-triggering check compares it: key code and exact modifiers.
struct RuleKeyboardShortcutSignature {
    quint16 keyCode = 0;
    RuleHotkey::Modifiers modifiers;

    /// The keystroke the paste action posts (Ctrl+V here).
    static const RuleKeyboardShortcutSignature& paste();

    friend bool operator==(const RuleKeyboardShortcutSignature&,
                           const RuleKeyboardShortcutSignature&) = default;
};

inline size_t qHash(const RuleKeyboardShortcutSignature& signature, size_t seed = 0) noexcept {
    return qHashMulti(seed, signature.keyCode, signature.modifiers);
}

/// A text a typed-text trigger of the rule waits for.
struct RuleTypedTextTarget {
    /// Trimmed at both ends; never empty.
    QString text;
    bool ignoresCase = false;

    /// A target for a typed-text trigger whose "strings" is a text that is not blank; none for
    /// any other instance.
    static std::optional<RuleTypedTextTarget> fromTriggerInstance(const RuleComponentInstance& instance);

    /// Whether typing the items would end with the target's text somewhere along the way. A key
    /// pressed with command or control starts over; other keys change nothing.
    bool isProducedByKeyboardInput(const QList<RuleKeyboardInputItem>& items) const;
    /// The same for an inserted text; a variable's value is unknown until the rule runs, so it
    /// starts over.
    bool isProducedByComposition(const std::vector<RuleTextFragment>& fragments) const;

    friend bool operator==(const RuleTypedTextTarget&, const RuleTypedTextTarget&) = default;
};

} // namespace mivo
