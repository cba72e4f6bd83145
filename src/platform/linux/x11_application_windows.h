#pragma once

#include "platform/application_windows.h"
#include "platform/linux/x11_desktop.h"

#include <QHash>
#include <QSet>
#include <map>

namespace mivo {

/// Single applications' windows on the X11 desktop: an application's windows are the managed
/// windows (_NET_CLIENT_LIST) of its process: their _NET_WM_PID, or without one the process of
/// the client that made them (X-Resource). Everything is served from the state the
/// desktop's own thread keeps current from the root's and the windows' events (the list,
/// titles, places, the hidden state, DestroyNotify), so neither a read nor a watched
/// application costs X traffic of its own, and an idle desktop none at all. A new window of a
/// watched process is announced as created; a window that carries a registration is announced
/// when it leaves the list or is destroyed, or when it becomes hidden (minimised). A window
/// that vanished while the desktop read it has no readable role. Main thread.
class X11ApplicationWindows final : public ApplicationWindows {
    Q_OBJECT

public:
    explicit X11ApplicationWindows(X11Desktop& desktop, QObject* parent = nullptr);

    /// False while the desktop lists no window of the process.
    bool startObserving(qint64 processIdentifier) override;
    void stopObserving(qint64 processIdentifier) override;
    WindowNotificationRegistration addWindowNotification(qint64 processIdentifier,
                                                         const WindowElement& window,
                                                         ApplicationWindowNotification notification) override;
    void removeWindowNotification(qint64 processIdentifier, const WindowElement& window,
                                  ApplicationWindowNotification notification) override;
    /// Answers on a later turn of the event loop.
    QCoro::Task<std::optional<QList<WindowElement>>> readWindows(qint64 processIdentifier) override;

private:
    struct Watched {
        /// The process's windows as last seen, with whether each was minimised.
        QHash<quint64, bool> known;
        QSet<quint64> destroyed;
        QSet<quint64> minimized;
    };

    /// The process's windows now, with whether each is minimised.
    QHash<quint64, bool> windowsOf(qint64 processIdentifier) const;
    void windowsChanged();

    X11Desktop& m_desktop;
    std::map<qint64, Watched> m_watched;
};

} // namespace mivo
