#pragma once

#include <QObject>

namespace mivo {

/// Whether a system tray runs on the desktop to take the application's icon (on X11: the
/// screen's _NET_SYSTEM_TRAY_S<n> selection has an owner), followed as trays come and go. Main
/// thread.
class SystemTray : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// False until the first reading has answered.
    virtual bool isPresent() const = 0;

signals:
    /// A tray came or went (or the first reading found one).
    void presenceChanged(bool present);
};

} // namespace mivo
