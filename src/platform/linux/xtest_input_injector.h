#pragma once

#include "platform/input_injector.h"

#include <QList>

namespace mivo {

/// Types through XTest on a connection of its own, off the main thread. Characters the keyboard
/// carries go through their own keys; each of the others goes through a spare key code (one
/// without keysyms) given the character's keysym, so any character types whatever the layout.
/// All the spare codes a text needs are mapped before its first key and keep their keysyms
/// while it is typed; they get their empty mapping back after one settle at its end (a text
/// with more distinct such characters than spare codes settles once more per batch). Calls run
/// one after the other.
///
/// A posting session has a connection of its own too. Mouse buttons are X buttons (left 1,
/// middle 2, right 3) pressed after the pointer was moved to the event's location, which X
/// button events do not carry; scrolling is wheel clicks (`wheelClicks`); event flags are
/// the modifier keys (command Super, option Alt, control Ctrl, shift Shift) pressed around the
/// events that carry them.
///
/// Before keys or text the modifiers held are released through XTest, and the keys still down
/// then (a hotkey's key, whose grab would take the input; modifiers of another keyboard, which
/// XTest cannot release) are waited for through XInput 2 raw key releases (`XcbHeldKeys`).
class XTestInputInjector final : public InputInjector {
public:
    QCoro::Task<void> typeText(QString text) override;
    /// Through the key code that carries the key's keysym now; the mapping is left alone.
    QCoro::Task<void> pressKey(quint16 keyCode, int times) override;

    /// The X11 extension and request behind the events.
    InputCallNames callNames() const override;
    QCoro::Task<std::unique_ptr<InputPostingSession>> openSession() override;
    QCoro::Task<std::optional<QPointF>> pointerLocation() override;

    /// Clicks of one wheel button.
    struct WheelClicks {
        /// 4 up, 5 down, 6 left, 7 right.
        quint8 button = 0;
        int clicks = 0;
        friend bool operator==(const WheelClicks&, const WheelClicks&) = default;
    };
    /// The wheel clicks of a scroll by points (up and left positive): one click per 50
    /// points, rounded, at least one for a distance that is not 0; vertical before horizontal.
    static QList<WheelClicks> wheelClicks(qint32 verticalDelta, qint32 horizontalDelta);

    /// The keysyms that type `text`: Latin-1 characters as themselves, others as Unicode
    /// keysyms, line feeds (and lone carriage returns) as Return, tabs as Tab. Other control
    /// characters type nothing.
    static QList<quint32> keysymsForText(const QString& text);

    /// How the keysyms of a text that the keyboard lacks (`missing`, in typing order) share
    /// `spareCodes` spare key codes: the end of each batch in `missing` (one past its last),
    /// each batch with at most `spareCodes` distinct keysyms and as few batches as the order
    /// allows. The mapping changes once per batch, with a settle between two. None without a
    /// spare code.
    static QList<qsizetype> spareCodeBatches(const QList<quint32>& missing, qsizetype spareCodes);
};

} // namespace mivo
