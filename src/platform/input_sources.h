#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mivo {

/// One keyboard layout or input method that the user has enabled and that can be switched to.
struct InputSourceDescription {
    /// Stable identifier, as rules store it.
    QString id;
    /// The name the desktop shows for it, in the user's language.
    QString name;
    /// The language it is for (a code such as "de" or "zh"), where the desktop names one.
    QString language = {};

    friend bool operator==(const InputSourceDescription&, const InputSourceDescription&) = default;
};

/// The X keyboard layout that a selection set for a source that stands for one (an IBus "xkb:"
/// engine, a Fcitx "keyboard-" input method), and what the X server's keymap named afterwards.
struct KeyboardLayoutCheck {
    /// The layout and variant the source stands for ("de", "nodeadkeys"; no variant: empty).
    QString layout;
    QString variant;
    /// The call that set them, and whether it ran.
    QString api;
    bool called = false;
    /// Why they were not set, as a sentence; empty when they were.
    QString complaint;
    /// Where they were read back, and the first layout and variant it named; none when unread.
    QString readAPI;
    std::optional<QString> readLayout;
    std::optional<QString> readVariant;
    /// Whether the keymap's first layout and variant are now the source's.
    bool applied = false;
};

/// What a selection asked and what came back, for the caller's log.
struct InputSourceSelection {
    /// One of the `InputSources` statuses.
    qint32 status = -1;
    /// The call that selected the source ("org.freedesktop.IBus.SetGlobalEngine").
    QString api;
    /// For a source that stands for an X keyboard layout, once the selection was accepted.
    std::optional<KeyboardLayoutCheck> layout;
};

/// The desktop's keyboard input sources. `selectableInputSources` may be called from any
/// thread and never blocks: backends keep the list current themselves.
class InputSources {
public:
    virtual ~InputSources() = default;

    /// The enabled, selectable sources in the desktop's own order; sources without an
    /// identifier or a name are left out.
    virtual QList<InputSourceDescription> selectableInputSources() const = 0;

    /// Whether the list is complete for the first time: a backend that learns the desktop's
    /// sources asynchronously answers false until each source of them has answered once (or
    /// a bound has passed), and true from then on. Any thread.
    virtual bool hasListed() const { return true; }

    /// The status of an accepted selection.
    static constexpr qint32 selectionAccepted = 0;
    /// The status when no selectable source has the identifier.
    static constexpr qint32 sourceNotFound = -50;
    /// The status when the desktop refused or did not answer the request.
    static constexpr qint32 selectionRefused = -1;
    /// The status when the desktop took the request but the X keyboard layout the source
    /// stands for could not be set (`InputSourceSelection::layout` says why).
    static constexpr qint32 layoutNotSet = -2;

    /// The call a selection makes now, for logs ("org.freedesktop.IBus.SetGlobalEngine").
    virtual QString selectionAPI() const = 0;

    /// Makes the selectable source with exactly this identifier the current one. Answers
    /// `selectionAccepted` once the desktop took the request (and, for a source that stands
    /// for an X keyboard layout, once the keymap reads back that layout), `sourceNotFound`
    /// when no selectable source has the identifier, `layoutNotSet` or `selectionRefused`
    /// otherwise. Call on the main thread; the answer comes without blocking it.
    virtual QCoro::Task<InputSourceSelection> selectInputSource(QString id) = 0;
};

} // namespace mivo
