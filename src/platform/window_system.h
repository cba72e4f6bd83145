#pragma once

#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <optional>

namespace mivo {

/// One top-level window of the desktop as the window system last saw it.
struct DesktopWindow {
    /// The window system's identifier (an X window id).
    quint64 id = 0;
    /// The process that owns the window, 0 when unknown.
    qint64 processIdentifier = 0;
    QString title;
    /// The window's own area (without the window manager's frame) in desktop pixels.
    QRect frame;
    /// Minimized (iconified, hidden by the window manager).
    bool minimized = false;

    friend bool operator==(const DesktopWindow&, const DesktopWindow&) = default;
};

/// The desktop's top-level windows and the active one, kept current from the window system's
/// own events; every call answers from memory at once. Main thread.
class WindowSystem : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    /// The managed windows, front to back.
    virtual QList<DesktopWindow> windows() const = 0;

    /// The window that has the focus, if any.
    virtual std::optional<quint64> activeWindow() const = 0;

signals:
    /// A window appeared, closed, moved in the stacking order, changed its title, moved,
    /// was resized, minimized or restored.
    void windowsChanged();
    /// Another window (or none) is active.
    void activeWindowChanged();
};

} // namespace mivo
