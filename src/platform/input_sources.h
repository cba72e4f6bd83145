#pragma once

#include <QList>
#include <QString>

namespace mivo {

/// One keyboard layout or input method that the user has enabled and that can be switched to.
struct InputSourceDescription {
    /// Stable identifier, as rules store it.
    QString id;
    /// The name the desktop shows for it, in the user's language.
    QString name;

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
};

} // namespace mivo
