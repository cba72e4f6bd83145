#pragma once

#include "model/document/rule_component_value.h"
#include "platform/window_system.h"
#include "platform/workspace.h"

#include <QString>
#include <optional>

namespace mivo {

/// The application of `processIdentifier` among the workspace's running applications.
std::optional<RunningApplication> runningApplication(const Workspace& workspace, qint64 processIdentifier);

/// What rules read of a running application: "application" (its reference: name, identifier
/// and path, each trimmed and left out when empty), "appName" and "bundleID" ("" when
/// unknown) and "processID".
RuleComponentValue::Dictionary applicationPayloadValues(const RunningApplication& application);

/// The place and size of a window, in desktop pixels.
struct ApplicationWindowFrame {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    friend bool operator==(const ApplicationWindowFrame&, const ApplicationWindowFrame&) = default;
};

/// One window of a running application, as it was when read.
struct ApplicationWindowSnapshot {
    QString appName;
    QString bundleIdentifier;
    std::optional<QString> applicationPath;
    qint64 processIdentifier = 0;
    QString windowTitle;
    /// The window system's id as decimal text (an X window id).
    QString windowIdentifier;
    ApplicationWindowFrame frame;
    bool isMinimized = false;

    friend bool operator==(const ApplicationWindowSnapshot&, const ApplicationWindowSnapshot&) = default;

    /// The snapshot as rules see it: the application's payload plus "windowTitle", "windowID",
    /// "windowX", "windowY", "windowWidth", "windowHeight" and "isMinimized".
    RuleComponentValue payloadValues() const;

    /// `window` of `application`.
    static ApplicationWindowSnapshot of(const DesktopWindow& window, const RunningApplication& application);

    /// The active window, when it belongs to a running application; none without an active
    /// window, or when its process is not one of the workspace's applications.
    static std::optional<ApplicationWindowSnapshot> focusedWindow(const WindowSystem* windows,
                                                                  const Workspace* workspace);
};

} // namespace mivo
