#pragma once

#include <QString>
#include <optional>

namespace mivo {

class PermissionProbe;
class WindowSystem;
class Workspace;

/// The title of the focused window as the screen-capture side of the desktop names it, for
/// windows whose own title is missing or unhelpful. Holds no state; reads from memory.
class WindowTitleResolver final {
public:
    /// The capture title of the active window: none without screen-capture access (a null
    /// `permissions` counts as allowed), without an active window, for a window of this process,
    /// or when every name of it is blank.
    static std::optional<QString> resolveFocusedWindowTitle(const WindowSystem& windows,
                                                            const Workspace& workspace,
                                                            const PermissionProbe* permissions);

    /// The first non-blank of: the window's title, the application's name (unless it is
    /// "Unknown App"), the application's identifier; each trimmed.
    static std::optional<QString> captureWindowTitle(const QString& title,
                                                     const std::optional<QString>& applicationName,
                                                     const std::optional<QString>& bundleIdentifier);
};

} // namespace mivo
