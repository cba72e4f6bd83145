#pragma once

#include <QFuture>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mivo {

/// One key press seen on the whole desktop, whichever window it went to.
struct ObservedKeyPress {
    /// The key's stored key code (`KeyCodes`); none for a key the table lacks.
    std::optional<quint16> keyCode;
    /// The `KeyModifier` bits held.
    quint8 modifiers = 0;
    /// Arrows, Home, End, Page Up, Page Down and F1–F24: keys that move or command rather
    /// than type.
    bool isFunctionKey = false;
    /// What the press typed with the modifiers held, dead keys and compose sequences resolved;
    /// empty when it typed nothing. A press with Alt types nothing (Alt picks shortcuts here),
    /// one with AltGr does.
    QString characters;
    /// Sent as synthetic input (XTest), by this program or another one.
    bool isSynthetic = false;

    friend bool operator==(const ObservedKeyPress&, const ObservedKeyPress&) = default;
};

/// Whether an X keysym is one of the keys `ObservedKeyPress::isFunctionKey` names (the keypad's
/// navigation keys with Num Lock off included).
bool isFunctionKeysym(quint32 keysym);

/// Watches every key press and pointer button press of the session without taking any: the
/// presses reach their windows as before. Serves one observer at a time. Main thread; the
/// system is watched off it.
class KeyboardMonitor {
public:
    using KeyHandler = std::function<void(const ObservedKeyPress&)>;
    /// The button number: 1 left, 2 middle, 3 right, 4 to 7 the wheel, then the others.
    using PointerHandler = std::function<void(int button)>;

    virtual ~KeyboardMonitor();

    /// False where the desktop cannot be watched (no X11 display): `start` fails.
    virtual bool isSupported() const = 0;

    /// Starts calling the handlers on the main thread for every press from now on; replaces the
    /// handlers of an earlier start. Completes with false when the watch cannot start (no
    /// display, no XInput 2.2, no keymap), and then nothing is called.
    QCoro::Task<bool> start(KeyHandler onKey, PointerHandler onPointer);
    /// Ends the watch; nothing is called afterwards. Safe when not started.
    void stop();
    bool isRunning() const { return m_running; }

protected:
    KeyboardMonitor() = default;

    /// Starts watching the system; the result says whether it runs. Followed by one
    /// `endWatching` whatever the result.
    virtual QFuture<bool> beginWatching() = 0;
    virtual void endWatching() = 0;

    /// Reported by the backend on the main thread; dropped while not running.
    void deliverKeyPress(const ObservedKeyPress& press);
    void deliverPointerPress(int button);

private:
    KeyHandler m_onKey;
    PointerHandler m_onPointer;
    bool m_running = false;
    bool m_watching = false;
    quint64 m_generation = 0;
};

} // namespace mivo
