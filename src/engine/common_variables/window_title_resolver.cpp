#include "engine/common_variables/window_title_resolver.h"

#include "engine/common_variables/application_window_snapshot.h"
#include "platform/permission_probe.h"

#include <QCoreApplication>

namespace mivo {

std::optional<QString> WindowTitleResolver::resolveFocusedWindowTitle(const WindowSystem& windows,
                                                                      const Workspace& workspace,
                                                                      const PermissionProbe* permissions) {
    if (permissions != nullptr &&
        permissions->status(ProbedPermission::ScreenRecording) != ProbedStatus::Allowed) {
        return std::nullopt;
    }
    const std::optional<quint64> active = windows.activeWindow();
    if (!active) {
        return std::nullopt;
    }
    for (const DesktopWindow& window : windows.windows()) {
        if (window.id != *active) {
            continue;
        }
        // Our own windows are never named this way.
        if (window.processIdentifier <= 0 || window.processIdentifier == QCoreApplication::applicationPid()) {
            return std::nullopt;
        }
        const std::optional<RunningApplication> application =
            runningApplication(workspace, window.processIdentifier);
        return captureWindowTitle(window.title, application ? application->localizedName : std::nullopt,
                                  application ? application->bundleIdentifier : std::nullopt);
    }
    return std::nullopt;
}

std::optional<QString>
WindowTitleResolver::captureWindowTitle(const QString& title, const std::optional<QString>& applicationName,
                                        const std::optional<QString>& bundleIdentifier) {
    if (auto text = trimmedNonEmptyText(title)) {
        return text;
    }
    if (auto name = trimmedNonEmptyText(applicationName); name && *name != u"Unknown App") {
        return name;
    }
    return trimmedNonEmptyText(bundleIdentifier);
}

} // namespace mivo
