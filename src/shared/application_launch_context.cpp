#include "shared/application_launch_context.h"

namespace mivo {

ApplicationLaunchContext& ApplicationLaunchContext::shared() {
    static ApplicationLaunchContext context;
    return context;
}

void ApplicationLaunchContext::recordLaunchReason(ApplicationLaunchReason reason) {
    const QMutexLocker locker(&m_lock);
    if (m_storedReason == ApplicationLaunchReason::undetermined) {
        m_storedReason = reason;
    }
}

ApplicationLaunchReason ApplicationLaunchContext::launchReason() const {
    const QMutexLocker locker(&m_lock);
    return m_storedReason;
}

ApplicationLaunchReason detectLaunchReason(const QStringList& arguments) {
    // The program's own name comes first; options follow it.
    return arguments.mid(1).contains(QStringLiteral("--autostart")) ? ApplicationLaunchReason::loginItem
                                                                    : ApplicationLaunchReason::regular;
}

} // namespace mivo
