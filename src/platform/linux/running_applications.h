#pragma once

#include "platform/linux/desktop_entries.h"
#include "platform/workspace.h"

#include <QHash>
#include <QList>

namespace mivo {

/// What one managed window says about itself.
struct ClientWindow {
    quint32 id = 0;
    /// From _NET_WM_PID; 0 when the window does not say, or runs on another machine.
    qint64 processIdentifier = 0;
    QString title;
    /// The window's own claims (application id, WM_CLASS); the process fields stay empty.
    ApplicationHints hints;
    /// A normal window or dialog that belongs on the task list.
    bool listed = true;
    /// Of normal type, or untyped without a transient-for, and not modal.
    bool standard = true;
    /// It vanished while being read again; the values are the ones read before.
    bool vanished = false;
};

/// What /proc says about a process.
struct ProcessDetails {
    /// The executable's path ("/usr/bin/xterm"); empty when unreadable.
    QString executablePath;
    /// The file name of its first argument.
    QString command;
    /// The kernel's short name of the process.
    QString name;
};

/// Reads /proc/<pid>; blocking file reads, for a worker thread.
ProcessDetails readProcessDetails(qint64 processIdentifier);

/// The running applications: the windows grouped by process, in the order of each process's
/// first window, windows without a process left out. Each is named by the .desktop file that
/// its windows and process point to; without one its path is the executable and its name the
/// window class (or the process name). A process with a listed window is `regular`, one with
/// only panels, docks or windows off the task list `accessory`.
QList<RunningApplication> groupRunningApplications(const QList<ClientWindow>& windows,
                                                   const QHash<qint64, ProcessDetails>& processes,
                                                   const DesktopEntryIndex& index);

} // namespace mivo
