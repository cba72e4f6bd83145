#include "ui/controls/keystroke_recorder_session.h"

namespace mivo {

std::optional<RuleKeystroke> KeystrokeRecorderSession::keystroke(const KeyPress& press,
                                                                 bool requiresPrimaryModifier) {
    if (!requiresPrimaryModifier) {
        return RuleKeystroke::fromKeyEvent(press);
    }
    const std::optional<RuleHotkey> hotkey = RuleHotkey::fromEvent(press);
    if (!hotkey) {
        return std::nullopt;
    }
    return RuleKeystroke(static_cast<quint16>(hotkey->keyCode), hotkey->modifiers,
                         RuleHotkey::normalizedKeyDisplay(hotkey->keyDisplay));
}

KeystrokeRecorderSession::Outcome KeystrokeRecorderSession::handle(const GrabbedKeyEvent& event) {
    if (m_state == State::finished) {
        return {};
    }
    if (event.isModifierKey) {
        return completeIfReleased(event.modifiersAfter);
    }
    if (!event.isPress) {
        if (m_captured && event.key && event.key->keyCode == m_captured->keyCode()) {
            m_state = State::released;
            return completeIfReleased(event.modifiersAfter);
        }
        return {};
    }
    if (m_captured) {
        return {}; // a second key, or the first one repeating
    }
    if (!event.key) {
        return {.beep = true};
    }
    m_captured = keystroke(*event.key, m_requiresPrimaryModifier);
    if (!m_captured) {
        return {.beep = true, .refused = keystroke(*event.key, false)};
    }
    m_state = State::captured;
    return {};
}

KeystrokeRecorderSession::Outcome KeystrokeRecorderSession::completeIfReleased(quint8 modifiersAfter) {
    if (m_state != State::released || modifiersAfter != 0 || !m_captured) {
        return {};
    }
    m_state = State::finished;
    return {.commit = m_captured};
}

std::optional<RuleKeystroke> keystrokeOfHotkey(const std::optional<RuleHotkey>& hotkey) {
    if (!hotkey || hotkey->keyCode > 0xFFFF) {
        return std::nullopt;
    }
    return RuleKeystroke(static_cast<quint16>(hotkey->keyCode), hotkey->modifiers,
                         RuleHotkey::normalizedKeyDisplay(hotkey->keyDisplay));
}

RuleHotkey hotkeyOfKeystroke(const RuleKeystroke& keystroke) {
    return RuleHotkey{keystroke.keyCode(), keystroke.modifiers(),
                      RuleHotkey::normalizedKeyDisplay(keystroke.keyDisplay())};
}

QString hotkeyLabelText(const RuleHotkey& combination) { return combination.displayText(); }

} // namespace mivo
