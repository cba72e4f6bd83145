#pragma once

#include <QList>
#include <QObject>
#include <QRect>
#include <QRectF>
#include <QString>
#include <optional>

namespace mivo {

/// One top-level window of the desktop as the window system last saw it.
struct DesktopWindow {
    /// The window system's identifier (an X window id).
    quint64 id = 0;
    /// The process that owns the window, 0 when unknown.
    qint64 processIdentifier = 0;
    /// `_NET_WM_NAME`, else `WM_NAME`.
    QString title;
    /// The window's outer rectangle in desktop pixels: its own area widened by the window
    /// manager's frame. Invalid (no size) when it could not be read.
    QRect frame;
    /// Minimized (iconified, hidden by the window manager).
    bool minimized = false;
    /// An ordinary application window: of normal or dialog type and on the task list.
    bool normal = true;
    /// Whether the window system tells the window's number (`id`). Always on X11; the simulated
    /// desktop can hide it, to stand for desktops that identify windows in other ways.
    bool hasNumber = true;
    /// A standard window: of normal type, or untyped without a transient-for, and not modal.
    bool standard = true;
    /// False for a window that vanished while it was being read: nothing of it is current.
    bool readable = true;

    friend bool operator==(const DesktopWindow&, const DesktopWindow&) = default;
};

/// One entry of the window system's list of windows shown on screen.
struct OnScreenWindow {
    quint64 number = 0;
    qint64 ownerProcessIdentifier = 0;
    /// 0 for ordinary application windows; panels, menus and the like lie above.
    int layer = 0;
    QRectF bounds;

    friend bool operator==(const OnScreenWindow&, const OnScreenWindow&) = default;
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

    /// The windows shown on screen, front to back; by default the windows not minimized, each
    /// on layer 0.
    virtual QList<OnScreenWindow> onScreenWindows() const {
        QList<OnScreenWindow> shown;
        for (const DesktopWindow& window : windows()) {
            if (!window.minimized) {
                shown.append({window.id, window.processIdentifier, 0, QRectF(window.frame)});
            }
        }
        return shown;
    }

signals:
    /// A window appeared, closed, moved in the stacking order, changed its title, moved,
    /// was resized, minimized or restored.
    void windowsChanged();
    /// Another window (or none) is active.
    void activeWindowChanged();
};

} // namespace mivo
