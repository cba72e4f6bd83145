#pragma once

#include <QList>
#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mivo {

/// What a window is, as far as the window system tells.
enum class WindowElementRole { window, other };

/// One entry of an application's window list with what could be read of it. Each absent value
/// is a read that failed (the window vanished, or the window system did not answer).
struct WindowElement {
    /// Stands for the element itself: the same window keeps it while it exists.
    quint64 elementHash = 0;
    std::optional<WindowElementRole> role;
    /// Whether it is a standard window (normal type, or untyped without a transient-for, and not
    /// modal); absent when that could not be read.
    std::optional<bool> standard;
    /// The window system's number (an X window id).
    std::optional<quint64> number;
    std::optional<QString> title;
    std::optional<QPointF> position;
    std::optional<QSizeF> size;
    std::optional<bool> minimized;

    friend bool operator==(const WindowElement&, const WindowElement&) = default;
};

/// What a watched application's windows announce.
enum class ApplicationWindowNotification {
    /// The application has a new window (watched for every watched application).
    windowCreated,
    /// A window that carries this registration is gone.
    elementDestroyed,
    /// A window that carries this registration was minimised.
    windowMiniaturized,
};

/// The answer to adding a registration to a window.
enum class WindowNotificationRegistration { added, alreadyAdded, failed };

/// The windows of single applications: each application is watched on its own, its window list
/// is read on request, and single windows carry registrations for their closing and minimising.
/// Reads answer later, never inside the call, and never block the main thread.
/// Main thread.
class ApplicationWindows : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    /// Starts watching the windows of the process: `windowCreated` is announced for it from now
    /// on. False when it cannot be watched (yet); nothing is kept then.
    virtual bool startObserving(qint64 processIdentifier) = 0;
    /// Ends the watch and every window registration of the process. Unknown processes are
    /// ignored.
    virtual void stopObserving(qint64 processIdentifier) = 0;

    /// Registers `notification` (closing or minimising) on one window of a watched process.
    virtual WindowNotificationRegistration
    addWindowNotification(qint64 processIdentifier, const WindowElement& window,
                          ApplicationWindowNotification notification) = 0;
    virtual void removeWindowNotification(qint64 processIdentifier, const WindowElement& window,
                                          ApplicationWindowNotification notification) = 0;

    /// The process's window list, every window as far as it could be read; none when the list
    /// itself cannot be read.
    virtual QCoro::Task<std::optional<QList<WindowElement>>> readWindows(qint64 processIdentifier) = 0;

signals:
    /// A watched process's window announced something. Emitted on the main thread.
    void notified(qint64 processIdentifier, mivo::ApplicationWindowNotification notification);
};

} // namespace mivo
