#pragma once

#include "platform/key_codes.h"

#include <optional>
#include <vector>

class QKeyEvent;
class QWindow;

namespace mivo {

/// A key event as a control that holds the keyboard reads it: the key's stored code and text
/// with the modifiers held, or, for a modifier key (Shift, Ctrl, Alt, Super), only which
/// modifiers stay held.
struct GrabbedKeyEvent {
    bool isPress = false;
    /// Shift, Ctrl, Alt or Super (either side); such a key has no `key`.
    bool isModifierKey = false;
    /// The key's stored code, its text and the modifiers held with it; none for a modifier key
    /// and for a key without a stored code.
    std::optional<KeyPress> key;
    /// The modifier bits held once this event is done: for a modifier key's release, the ones
    /// still held without it; every modifier is up when a release leaves this empty.
    quint8 modifiersAfter = 0;

    bool operator==(const GrabbedKeyEvent&) const = default;
};

/// Holding the whole keyboard for one of our windows while a control records a key
/// combination, or while a screen selection overlay or a floating panel is up, so that no
/// other program (and no shortcut of ours) acts on the keys. Nothing else takes the keyboard,
/// and the holder must let it go on every way out.
///
/// Main thread only.
class KeyboardGrab {
public:
    virtual ~KeyboardGrab() = default;

    /// Whether a refused grab is worth a line in the log: a caller that asks again shortly keeps
    /// every try but its last one quiet.
    enum class Refusal { logged, quiet };

    /// Takes the keyboard for `window`, which must be shown. False when it was refused (another
    /// client holds the keyboard, or the window is not mapped yet) or the window system cannot do
    /// it; then nothing is held. While the keys of one of our hotkeys are down the keyboard is
    /// held for that hotkey: a refusal then makes it let go, and asking again shortly is granted.
    virtual bool grab(QWindow& window, Refusal refusal) = 0;
    bool grab(QWindow& window) { return grab(window, Refusal::logged); }
    /// Gives back what `grab` took for `window`; nothing when it holds nothing.
    virtual void release(QWindow& window) = 0;
    /// The system's short warning sound (a rejected key, a refused grab).
    virtual void beep() = 0;
    /// The keysyms the key with X key code `keyCode` carries in the keyboard's layout, in the
    /// keymap's order (the unshifted level first); empty when the layout is not known. The
    /// layout is read with each grab.
    virtual std::vector<quint32> keysymsOfKey(quint32 keyCode) const = 0;

    /// Reads a key press or release from the native fields of the event (the keysym in
    /// `nativeVirtualKey`, the X modifier state before the event in `nativeModifiers`), never
    /// from Qt's key names. None for an event of another type.
    static std::optional<GrabbedKeyEvent> readKeyEvent(const QKeyEvent& event);
    /// The same, the key found through its X key code (`nativeScanCode`) in the layout read
    /// with the grab, whatever its shift level: Ctrl+Shift+1 is the "1" key with Ctrl and
    /// Shift, though X reports "!".
    std::optional<GrabbedKeyEvent> readHeldKeyEvent(const QKeyEvent& event) const;
    /// The same from a keysym, an X state and the keysyms of the key's X key code
    /// (`keysymsOfKey`); `isPress` false for a release.
    static GrabbedKeyEvent readKey(bool isPress, quint32 keysym, quint16 state,
                                   const std::vector<quint32>& keyKeysyms = {});
};

} // namespace mivo
