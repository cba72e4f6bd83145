#include "platform/permission_probe.h"

namespace mivo {

QString probedPermissionName(ProbedPermission permission) {
    switch (permission) {
    case ProbedPermission::Accessibility:
        return QStringLiteral("accessibility");
    case ProbedPermission::Bluetooth:
        return QStringLiteral("Bluetooth");
    case ProbedPermission::LaunchAtLogin:
        return QStringLiteral("launch at login");
    case ProbedPermission::Notifications:
        return QStringLiteral("notifications");
    case ProbedPermission::ScreenRecording:
        return QStringLiteral("screen recording");
    case ProbedPermission::AutomationSystemEvents:
        return QStringLiteral("automation of System Events");
    case ProbedPermission::AutomationGoogleChrome:
        return QStringLiteral("automation of Google Chrome");
    case ProbedPermission::AutomationSafari:
        return QStringLiteral("automation of Safari");
    }
    return QStringLiteral("unknown permission");
}

QString probedStatusName(ProbedStatus status) {
    switch (status) {
    case ProbedStatus::Allowed:
        return QStringLiteral("allowed");
    case ProbedStatus::NotDetermined:
        return QStringLiteral("not determined");
    case ProbedStatus::Denied:
        return QStringLiteral("denied");
    case ProbedStatus::Unsupported:
        return QStringLiteral("unsupported");
    }
    return QStringLiteral("unknown state");
}

QDebug operator<<(QDebug debug, ProbedPermission permission) {
    QDebugStateSaver saver(debug);
    debug.noquote() << probedPermissionName(permission);
    return debug;
}

QDebug operator<<(QDebug debug, ProbedStatus status) {
    QDebugStateSaver saver(debug);
    debug.noquote() << probedStatusName(status);
    return debug;
}

} // namespace mivo
