#pragma once

#include "model/configurations/rule_hotkey.h"
#include "platform/keyboard_grab.h"

#include <optional>

namespace mivo {

/// What one recording does with the keys it holds: the first acceptable key is captured, and
/// it is committed only once that key and every modifier are up. Further keys are ignored; a key
/// that cannot be used (no Ctrl, Alt or Super for a hotkey, no text for the key) beeps
/// and recording goes on.
class KeystrokeRecorderSession final {
public:
    enum class State {
        /// Waiting for a key.
        recording,
        /// A key is held: further keys are ignored.
        captured,
        /// The captured key is up; waiting for the modifiers.
        released,
        /// Committed: the recording is over.
        finished,
    };

    struct Outcome {
        bool beep = false;
        /// The keystroke to commit; the recording ends with it.
        std::optional<RuleKeystroke> commit{};
        /// A key pressed without Ctrl, Alt or Super where a hotkey needs one, as it was pressed
        /// (Shift+F7); the recording goes on.
        std::optional<RuleKeystroke> refused{};
    };

    explicit KeystrokeRecorderSession(bool requiresPrimaryModifier)
        : m_requiresPrimaryModifier(requiresPrimaryModifier) {}

    State state() const { return m_state; }
    const std::optional<RuleKeystroke>& captured() const { return m_captured; }

    Outcome handle(const GrabbedKeyEvent& event);

    /// The keystroke a press records, or none: a hotkey needs Command, Option or Control.
    static std::optional<RuleKeystroke> keystroke(const KeyPress& press, bool requiresPrimaryModifier);

private:
    Outcome completeIfReleased(quint8 modifiersAfter);

    bool m_requiresPrimaryModifier;
    State m_state = State::recording;
    std::optional<RuleKeystroke> m_captured;
};

/// The hotkey recorder's view of a stored hotkey as a keystroke: none without a hotkey or for a
/// key code beyond 16 bits (the stored hotkey stays until a new one is recorded).
std::optional<RuleKeystroke> keystrokeOfHotkey(const std::optional<RuleHotkey>& hotkey);
/// The hotkey a recorded keystroke stores.
RuleHotkey hotkeyOfKeystroke(const RuleKeystroke& keystroke);
/// The modifiers' names and the key joined by "+" ("Shift+Super+K").
QString hotkeyLabelText(const RuleHotkey& combination);

} // namespace mivo
