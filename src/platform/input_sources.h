#pragma once

#include <QList>
#include <QString>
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

    /// Makes the selectable source with exactly this identifier the current one. Answers
    /// `selectionAccepted` once the desktop took the request, `sourceNotFound` when no
    /// selectable source has the identifier, `selectionRefused` otherwise. Call on the main
    /// thread; the answer comes without blocking it.
    virtual QCoro::Task<qint32> selectInputSource(QString id) = 0;
};

} // namespace mivo
