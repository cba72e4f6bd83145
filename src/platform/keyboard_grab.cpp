#include "platform/keyboard_grab.h"

#include <QKeyEvent>

namespace mivo {

namespace {

// The modifier bit a modifier key's keysym holds down, or 0 for any other key.
quint8 modifierOfKeysym(quint32 keysym) {
    switch (keysym) {
    case 0xffe1: // Shift_L
    case 0xffe2: // Shift_R
        return KeyModifier::shift;
    case 0xffe3: // Control_L
    case 0xffe4: // Control_R
        return KeyModifier::control;
    case 0xffe7: // Meta_L
    case 0xffe8: // Meta_R
    case 0xffe9: // Alt_L
    case 0xffea: // Alt_R
        return KeyModifier::option;
    case 0xffeb: // Super_L
    case 0xffec: // Super_R
        return KeyModifier::command;
    default:
        return 0;
    }
}

} // namespace

GrabbedKeyEvent KeyboardGrab::readKey(bool isPress, quint32 keysym, quint16 state,
                                      const std::vector<quint32>& keyKeysyms) {
    GrabbedKeyEvent event;
    event.isPress = isPress;
    // X reports the state before the event: a modifier key's own bit is still set at its
    // release, and not yet at its press.
    const quint8 held = KeyCodes::modifiersFromXState(state);
    if (const quint8 modifier = modifierOfKeysym(keysym)) {
        event.isModifierKey = true;
        event.modifiersAfter = isPress ? (held | modifier) : (held & ~modifier);
        return event;
    }
    event.key = KeyCodes::keyPressFromX(keysym, state, keyKeysyms);
    event.modifiersAfter = held;
    return event;
}

std::optional<GrabbedKeyEvent> KeyboardGrab::readKeyEvent(const QKeyEvent& event) {
    if (event.type() != QEvent::KeyPress && event.type() != QEvent::KeyRelease) {
        return std::nullopt;
    }
    return readKey(event.type() == QEvent::KeyPress, event.nativeVirtualKey(),
                   static_cast<quint16>(event.nativeModifiers()));
}

std::optional<GrabbedKeyEvent> KeyboardGrab::readHeldKeyEvent(const QKeyEvent& event) const {
    if (event.type() != QEvent::KeyPress && event.type() != QEvent::KeyRelease) {
        return std::nullopt;
    }
    return readKey(event.type() == QEvent::KeyPress, event.nativeVirtualKey(),
                   static_cast<quint16>(event.nativeModifiers()), keysymsOfKey(event.nativeScanCode()));
}

} // namespace mivo
