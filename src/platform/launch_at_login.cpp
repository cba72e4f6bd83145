#include "platform/launch_at_login.h"

namespace mivo {

QString launchAtLoginStatusName(LaunchAtLogin::Status status) {
    switch (status) {
    case LaunchAtLogin::Status::notRegistered:
        return QStringLiteral("not registered");
    case LaunchAtLogin::Status::enabled:
        return QStringLiteral("enabled");
    case LaunchAtLogin::Status::requiresApproval:
        return QStringLiteral("requires approval");
    case LaunchAtLogin::Status::notFound:
        return QStringLiteral("not found");
    }
    return QStringLiteral("unknown");
}

} // namespace mivo
