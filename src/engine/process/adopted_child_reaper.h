#pragma once

#include <sys/types.h>

namespace mivo {

/// Mivo is the child subreaper of what it starts: a descendant whose parent ends (the
/// background job of a shell step, the application an "Open" started detached) is handed to
/// Mivo, not to the session's PID 1, which may reap late or never. A process group whose members
/// have all ended is then gone as soon as Mivo reaps them, and ending a step's group never
/// waits for someone else's reaper.
///
/// What is reaped: only children that no other code waits for. QProcess waits for each of its
/// own children by its pid (pidfd or waitid on that pid), so a blanket waitpid(-1) would steal
/// their exit statuses. A child is looked at first without reaping it (waitid with WNOWAIT) and
/// reaped only when it stands in a process group that is neither Mivo's own (where any direct
/// child of ours, from QProcess or a library, is started) nor a held one
/// (platform/held_child_groups.h: the process runner's step whose leader it has not reaped yet,
/// the browser the bridge started). An orphan that stays in Mivo's own group
/// is therefore left alone; no code of Mivo starts one there.
///
/// Everything here runs on the main thread, never blocks, and holds process-wide state, as the
/// signal and the subreaper attribute are process-wide.

/// Makes this process the subreaper of its descendants (PR_SET_CHILD_SUBREAPER) and lets
/// `reapAdoptedChildren` reap them. Call first thing in `main`, before any child starts. False,
/// with one warning, when the kernel refuses: orphans then go to PID 1 as before.
bool becomeChildSubreaper();

/// Reaps adopted children whenever a SIGCHLD arrives: installs a handler (calling any handler
/// installed before it, such as Qt's own) that wakes a notifier on the main thread. Call once,
/// on the main thread, after the application object exists.
void reapAdoptedChildrenOnSignal();

/// Reaps every ended child that no other code waits for (see above); the number reaped. Does
/// nothing unless `becomeChildSubreaper` succeeded.
int reapAdoptedChildren();

/// Reaps the ended children of `group`, a group no longer held whose leader has been reaped:
/// every child of ours left in it was adopted. The number reaped.
int reapAdoptedChildrenInGroup(pid_t group);

} // namespace mivo
