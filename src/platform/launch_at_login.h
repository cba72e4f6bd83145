#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

namespace mivo {

/// The registration of Mivo as an application that starts with the user's session.
///
/// Main thread. `registerItem` and `unregisterItem` throw a RuleCodedError whose message is
/// the sentence the settings screen shows.
class LaunchAtLogin {
public:
    enum class Status {
        notRegistered,
        enabled,
        /// Registered, but waiting for the user to allow it somewhere else.
        requiresApproval,
        /// Registered, but what the registration starts is gone.
        notFound,
    };

    virtual ~LaunchAtLogin() = default;

    virtual Status status() const = 0;
    virtual QCoro::Task<void> registerItem() = 0;
    virtual QCoro::Task<void> unregisterItem() = 0;
};

QString launchAtLoginStatusName(LaunchAtLogin::Status status);

} // namespace mivo
