#pragma once

#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <optional>

namespace mivo {

/// One active monitor of the desktop.
struct ScreenInfo {
    /// Stable while the monitor exists: the output's name ("HDMI-1") for a monitor of one
    /// output, the given name for a monitor the user defined.
    QString id;
    /// In desktop pixels.
    QRect geometry;
    bool primary = false;
    /// The display server's number for the monitor (RandR: the atom of its name); 0 when it has
    /// none.
    quint32 nameAtom = 0;

    friend bool operator==(const ScreenInfo&, const ScreenInfo&) = default;
};

/// The desktop's monitors, kept current from the display server's events. Main thread.
class Screens : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// The active monitors in the server's order, exactly one of them primary (the one the
    /// server calls primary, else the first); an empty list when every output is off. None
    /// while unknown: not read yet, or no display.
    virtual std::optional<QList<ScreenInfo>> screens() const = 0;

signals:
    /// The monitors changed (added, removed, moved, resized, primary moved). Emitted on the
    /// main thread after `screens()` gives the new list.
    void changed();
};

/// Marks the primary monitor: the first one flagged, else the first one; clears the others.
void settlePrimaryScreen(QList<ScreenInfo>& screens);

} // namespace mivo
