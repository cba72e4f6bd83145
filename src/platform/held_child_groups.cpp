#include "platform/held_child_groups.h"

#include <QSet>

namespace mivo {

namespace {

QSet<pid_t> g_heldGroups;
void (*g_releaseHandler)() = nullptr;

} // namespace

void holdChildProcessGroup(pid_t group) {
    if (group > 0) {
        g_heldGroups.insert(group);
    }
}

void releaseChildProcessGroup(pid_t group) {
    if (g_heldGroups.remove(group) && g_releaseHandler) {
        g_releaseHandler();
    }
}

bool isChildProcessGroupHeld(pid_t group) { return g_heldGroups.contains(group); }

void setChildProcessGroupReleaseHandler(void (*handler)()) { g_releaseHandler = handler; }

} // namespace mivo
