#pragma once

#include "platform/system_request_answer.h"

#include <QObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mivo {

/// Whether the system may be put to sleep now.
enum class SleepAvailability {
    /// The user may suspend, perhaps after asking for leave.
    available,
    /// The system says no.
    unavailable,
    /// No power manager answered.
    powerManagementUnavailable,
};

/// The names of the system's own requests, as logs give them.
struct SystemControlCallNames {
    QString lock;
    QString reboot;
    QString powerOff;
    QString canSuspend;
    QString suspend;
    QString startScreenSaver;
    QString screenSaverActive;
};

/// Requests to the session and the machine: lock the session, restart, shut down, sleep, start
/// the screen saver and ask whether it runs. Every request is sent once and never withdrawn; an
/// answer that does not come is the caller's to bound. Main thread; nothing blocks it.
class SystemControl : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual SystemControlCallNames callNames() const = 0;

    /// Locks the user's session.
    virtual QCoro::Task<SystemRequestAnswer> lockSession() = 0;
    /// Restarts the machine without asking the user again.
    virtual QCoro::Task<SystemRequestAnswer> reboot() = 0;
    /// Shuts the machine down without asking the user again.
    virtual QCoro::Task<SystemRequestAnswer> powerOff() = 0;
    virtual QCoro::Task<SleepAvailability> canSuspend() = 0;
    /// Puts the machine to sleep.
    virtual QCoro::Task<SystemRequestAnswer> suspend() = 0;
    /// Starts the screen saver now.
    virtual QCoro::Task<SystemRequestAnswer> startScreenSaver() = 0;
    /// Whether the screen saver runs; none when that cannot be told.
    virtual QCoro::Task<std::optional<bool>> isScreenSaverActive() = 0;
};

} // namespace mivo
