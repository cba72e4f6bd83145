#pragma once

#include "platform/cancellation_token.h"

#include <QString>
#include <qcoro/qcorotask.h>

namespace mivo {

/// One desktop notification: shown at once, never replacing an earlier one.
struct NotificationRequest {
    QString title;
    QString body;
    /// The desktop's sound for new messages; otherwise silent.
    bool playsSound = false;

    friend bool operator==(const NotificationRequest&, const NotificationRequest&) = default;
};

/// The desktop's notification service (org.freedesktop.Notifications on Linux).
///
/// Main thread.
class NotificationCenter {
public:
    virtual ~NotificationCenter() = default;

    /// Whether notifications can be posted now (the desktop runs a notification service). Never
    /// asks the user anything.
    virtual QCoro::Task<bool> isAvailable() = 0;

    /// Why notifications cannot be posted while `isAvailable` says so.
    enum class Unavailability {
        notAllowed, ///< Mivo may not post them.
        noService,  ///< No notification service runs, nor can one be started.
    };
    virtual Unavailability unavailability() const { return Unavailability::notAllowed; }

    /// Posts `request`. Bounded; throws CancellationError when `token` fires first, and a
    /// RuleCodedError "notification_delivery_failed" (with the service's error name and
    /// message in its details) when the service refuses it or does not answer.
    virtual QCoro::Task<void> post(NotificationRequest request, CancellationToken token = {}) = 0;
};

} // namespace mivo
