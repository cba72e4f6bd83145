#pragma once

#include "platform/rule_coded_error.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mivo {

/// Why synthetic input could not be sent.
class InputInjectionError final : public RuleCodedError {
public:
    enum class Case {
        /// No display, no synthetic-input support, or no free key to type through.
        unavailable,
        /// The display refused or dropped the events.
        failed,
        /// An event of a posting could not be built (a key the keyboard cannot give); nothing
        /// of that posting was sent.
        eventCreationFailed,
        /// Keys held on the keyboard did not come up within `InputInjector::heldKeysLimit`:
        /// keys sent now would not reach the focused window as written. Nothing was sent.
        keysHeld,
    };
    explicit InputInjectionError(Case kind, std::optional<qsizetype> failedEvent = std::nullopt);
    Case kind() const noexcept { return m_kind; }
    /// For `eventCreationFailed`: the 0-based index of the first event that could not be built.
    std::optional<qsizetype> failedEvent() const noexcept { return m_failedEvent; }

private:
    Case m_kind;
    std::optional<qsizetype> m_failedEvent;
};

/// The modifier keys an input event is sent with, as event flags: the union of these masks.
namespace InputEventFlags {
constexpr quint64 command = 0x100000;
constexpr quint64 option = 0x80000;
constexpr quint64 control = 0x40000;
constexpr quint64 shift = 0x20000;
/// The flags of stored modifier bits (`KeyModifier`); 0 for none.
quint64 fromModifiers(quint8 modifiers);
} // namespace InputEventFlags

enum class InputMouseButton : quint8 { left, right, middle };

/// One synthetic event. Only the fields its type names are read.
struct InputEvent {
    enum class Type : quint8 { mouseDown, mouseUp, mouseMoved, scrollWheel, keyDown, keyUp, text };

    Type type = Type::mouseMoved;
    /// Mouse down and up.
    InputMouseButton button = InputMouseButton::left;
    /// Mouse down and up: 1 for a single click or a double click's first, 2 for its second...
    int clickState = 0;
    /// The modifier keys held while the event is sent (`InputEventFlags`).
    quint64 flags = 0;
    /// Key down and up: a stored key code (`KeyCodes`).
    quint16 keyCode = 0;
    /// Mouse and scroll events: where they happen, in desktop pixels.
    QPointF location{};
    /// Text: every character as it stands, whatever the keyboard layout.
    QString text{};
    /// Scroll: points up (positive) or down, and left (positive) or right.
    qint32 verticalDelta = 0;
    qint32 horizontalDelta = 0;

    friend bool operator==(const InputEvent&, const InputEvent&) = default;
};

/// Whether `events` hold a key or a text, which wait for held keys (mouse events do not).
bool eventsCarryKeys(const QList<InputEvent>& events);

/// The names under which a backend's calls appear in the logs.
struct InputCallNames {
    /// Opening a posting session.
    QString source;
    /// What a session is, in "<source type>_unavailable".
    QString sourceType;
    /// Building mouse events and a scroll event.
    QString mouseEvent;
    QString scrollEvent;
    /// Posting events.
    QString post;
    /// Where the events enter the input stream.
    QString tap;
};

/// The events of one action run, sent in the order posted. Main thread; the work happens off
/// it. Its first posting releases the modifier keys the user holds, so they do not join the
/// events; they are not pressed again. Before its first key or text it waits for the keys held
/// on the keyboard that could not be released to come up (`InputInjector` says why).
class InputPostingSession {
public:
    virtual ~InputPostingSession() = default;

    /// Sends `events` one after the other without pause. Every event is built before the first
    /// is sent: one that cannot be built sends none and throws InputInjectionError
    /// `eventCreationFailed` naming it. The modifier keys of an event's flags are pressed
    /// around it and released afterwards, also after a failure. Completes when all were sent;
    /// throws InputInjectionError `failed` when the display refused them, and `keysHeld` (none
    /// sent) when a posting with keys or text found keys held past the limit.
    virtual QCoro::Task<void> post(QList<InputEvent> events) = 0;
};

/// Sends synthetic keyboard and mouse input to the desktop: keys and text to whatever window
/// has the keyboard focus, mouse events at their location.
///
/// Keys and text wait for the keys held on the keyboard to come up first, at most
/// `heldKeysLimit`: a run started by a hotkey begins while its keys are still down, and until
/// they are up the hotkey's grab takes every key and the held modifiers join them. Modifier
/// keys that can be released for the input are released instead of waited for.
/// Main thread; the work happens off it.
class InputInjector {
public:
    /// How long keys and text wait for held keys to come up before failing with `keysHeld`.
    static constexpr std::chrono::milliseconds heldKeysLimit{2000};

    virtual ~InputInjector() = default;

    /// Types `text` into the focused window, every character as it stands (whatever the
    /// keyboard layout), in order; line feeds and tabs as Return and Tab. Completes when the
    /// last key was sent. An empty text sends nothing. Throws InputInjectionError (`keysHeld`
    /// when held keys stayed down).
    virtual QCoro::Task<void> typeText(QString text) = 0;

    /// Presses and releases the key of a stored key code (`KeyCodes`) `times` times, adding no
    /// modifier of its own. Completes when the last release was sent; nothing for `times` below
    /// 1. Throws InputInjectionError (`unavailable` also for a key the keyboard lacks, `keysHeld`
    /// when held keys stayed down).
    virtual QCoro::Task<void> pressKey(quint16 keyCode, int times) = 0;

    virtual InputCallNames callNames() const = 0;

    /// The posting session of one run. Throws InputInjectionError `unavailable` when the
    /// display cannot take synthetic input.
    virtual QCoro::Task<std::unique_ptr<InputPostingSession>> openSession() = 0;

    /// Where the pointer stands, in desktop pixels; none when it cannot be read.
    virtual QCoro::Task<std::optional<QPointF>> pointerLocation() = 0;
};

} // namespace mivo
