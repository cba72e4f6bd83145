#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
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
    /// Shown full screen.
    bool fullScreen = false;
    /// Whether the window offers to be closed (on X11: its allowed actions hold closing, or the
    /// window manager lists none).
    bool closable = true;

    friend bool operator==(const DesktopWindow&, const DesktopWindow&) = default;
};

/// One entry of the window system's list of windows shown on screen.
struct OnScreenWindow {
    quint64 number = 0;
    qint64 ownerProcessIdentifier = 0;
    /// 0 for ordinary application windows; panels, menus and the like lie above.
    int layer = 0;
    QRectF bounds;
    /// The window's opacity from 0 to 1; none when the window does not say (fully opaque).
    std::optional<double> alpha;

    friend bool operator==(const OnScreenWindow&, const OnScreenWindow&) = default;
};

/// A change asked of one window. The window system answers only whether it took the request;
/// the effect shows in a later `windows()`.
enum class WindowRequest {
    minimize,
    /// Shows a minimised window again.
    restore,
    enterFullScreen,
    exitFullScreen,
    /// Places the window's outer frame with its top-left corner at a point.
    move,
    /// Brings the window to the front and gives it the focus.
    raise,
    /// Asks the window to close, as its close button does (it may ask the user first).
    close,
};

/// One window of this program.
struct OwnWindow {
    quint64 id = 0;
    /// The outer rectangle in desktop pixels.
    QRect frame;
    bool minimized = false;
    bool visible = false;
    /// Whether it holds the keyboard focus.
    bool active = false;

    friend bool operator==(const OwnWindow&, const OwnWindow&) = default;
};

/// A change asked of one of this program's own windows.
enum class OwnWindowRequest { showNormal, activate, raise };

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
                shown.append({window.id, window.processIdentifier, 0, QRectF(window.frame), std::nullopt});
            }
        }
        return shown;
    }

    /// The part of the current desktop that windows may cover (without panels and docks), in
    /// desktop pixels; none when the window manager does not say.
    virtual std::optional<QRect> workArea() const { return std::nullopt; }

    /// The name under which the log records a request.
    virtual QString callName(WindowRequest request) const = 0;
    /// The name under which the log records a read of what a window allows (its close button).
    virtual QString stateReadCallName() const = 0;
    /// The text form of a request's answer code.
    virtual QString replyDescription(int code) const = 0;
    /// Sends `request` for `window` (`position` only for `move`). Returns 0 when it was sent,
    /// else the window system's error code; never waits for the effect.
    virtual int request(WindowRequest request, quint64 window, QPoint position = {}) = 0;

    /// This program's own top-level windows.
    virtual QList<OwnWindow> ownWindows() const { return {}; }
    /// The name under which the log records a request to one of this program's windows.
    virtual QString ownWindowCallName(OwnWindowRequest request) const = 0;
    /// Makes the request of this program's window `window`; unknown windows are ignored.
    virtual void requestOwnWindow(OwnWindowRequest request, quint64 window) = 0;

signals:
    /// A window appeared, closed, moved in the stacking order, changed its title, moved,
    /// was resized, minimized or restored.
    void windowsChanged();
    /// Another window (or none) is active.
    void activeWindowChanged();
};

} // namespace mivo
