#pragma once

#include <sys/types.h>

namespace mivo {

/// The process groups of Mivo's children whose starter waits for them itself. Mivo is the child
/// subreaper of what it starts, and its reaper of adopted children takes any ended child outside
/// Mivo's own process group; a child started in a group or session of its own, whose starter
/// reaps it through its pid or a process descriptor, would lose its exit status to that reaper.
/// Its starter holds its group from the start until it has reaped the child, and releases it
/// then, exactly once.
///
/// Main thread only, as the reaper is.

/// Keeps the adopted-child reaper out of `group`.
void holdChildProcessGroup(pid_t group);
/// Ends a hold of `group`; the reaper then takes what waited behind it.
void releaseChildProcessGroup(pid_t group);
bool isChildProcessGroupHeld(pid_t group);
/// What a release calls, once the group is no longer held (the reaper's sweep). None by default.
void setChildProcessGroupReleaseHandler(void (*handler)());

} // namespace mivo
