#pragma once

#include "engine/common_variables/application_window_snapshot.h"

#include <optional>

namespace mivo {

/// The window switcher's list as the focus order keeps it current: rebuilt shortly after it is
/// asked for, patched when a window is focused, an application quits or a window closes, and
/// dropped when focus tracking stops. Main thread.
class WindowSwitcherListCache {
public:
    virtual ~WindowSwitcherListCache() = default;

    /// Asks for a rebuild; a burst of requests leads to one.
    virtual void scheduleWindowSwitcherPrewarm() = 0;
    /// Patches the list for the newly focused `window`; returns the window under the identifier
    /// the list knows it by, which the focus order records.
    virtual ApplicationWindowSnapshot
    refreshSwitcherCacheForFocusedWindow(const ApplicationWindowSnapshot& window) = 0;
    /// Drops the items of a process, or only its window `windowIdentifier`.
    virtual void removeCachedSwitcherItems(qint64 processIdentifier,
                                           std::optional<QString> windowIdentifier) = 0;
    /// Cancels a pending rebuild and forgets the list.
    virtual void cancelWindowSwitcherPrewarm() = 0;
};

} // namespace mivo
