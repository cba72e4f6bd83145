#pragma once

#include <QMutex>
#include <QStringList>

namespace mivo {

enum class ApplicationLaunchReason { undetermined, loginItem, regular };

/// Why this process was started, recorded once at launch and read afterwards (the login
/// trigger fires only for a start by the session's autostart). Any thread.
class ApplicationLaunchContext final {
public:
    /// The process's one context.
    static ApplicationLaunchContext& shared();

    /// Keeps `reason` unless one was recorded before: the first recorded reason wins.
    void recordLaunchReason(ApplicationLaunchReason reason);
    ApplicationLaunchReason launchReason() const;

private:
    mutable QMutex m_lock;
    ApplicationLaunchReason m_storedReason = ApplicationLaunchReason::undetermined;
};

/// The session's autostart runs "mivo --autostart" (the entry that launch at login writes):
/// that is a start as a login item; every other start is a regular one.
ApplicationLaunchReason detectLaunchReason(const QStringList& arguments);

} // namespace mivo
