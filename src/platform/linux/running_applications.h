#pragma once

#include "platform/linux/desktop_entries.h"
#include "platform/workspace.h"

#include <QHash>
#include <QList>
#include <optional>

namespace mivo {

/// What one managed window says about itself.
struct ClientWindow {
    quint32 id = 0;
    /// From _NET_WM_PID, else from the X server's record of the client that made the window
    /// (X-Resource); 0 when neither says, or the window runs on another machine.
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
    /// When it runs an interpreter: its script, absolute when it names a file (a relative one
    /// taken from the process's working folder), or "-m <module>"; else empty.
    QString script;
    /// The .desktop file it was started from, when its launcher set that for this very process:
    /// GIO_LAUNCHED_DESKTOP_FILE with this process's GIO_LAUNCHED_DESKTOP_FILE_PID, or that
    /// file or BAMF_DESKTOP_FILE_HINT without a pid where the parent process does not carry the
    /// same value (what a child inherits from its launched parent names the parent).
    QString launchedFrom;
};

/// Reads /proc/<pid>; blocking file reads, for a worker thread.
ProcessDetails readProcessDetails(qint64 processIdentifier);

/// The .desktop file that a process's environment names as the one it was started from (see
/// `ProcessDetails::launchedFrom`); `parentEnvironment` is none when it cannot be read. Each
/// environment is its NUL-separated NAME=VALUE list.
QString launchedDesktopFile(qint64 processIdentifier, const QByteArray& environment,
                            const std::optional<QByteArray>& parentEnvironment);

/// The running applications: the windows grouped by process, in the order of each process's
/// first window, windows without a process left out. Each is named by the .desktop file that
/// its windows and process point to; without one its path is the executable (the script, for
/// a process on an interpreter) and its name the window class (or the process name, or the
/// script's file name). A process with a listed window is `regular`, one with
/// only panels, docks or windows off the task list `accessory`.
QList<RunningApplication> groupRunningApplications(const QList<ClientWindow>& windows,
                                                   const QHash<qint64, ProcessDetails>& processes,
                                                   const DesktopEntryIndex& index);

} // namespace mivo
