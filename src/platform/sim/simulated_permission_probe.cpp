#include "platform/sim/simulated_permission_probe.h"

namespace mivo {

ProbedStatus SimulatedPermissionProbe::status(ProbedPermission permission) const {
    QMutexLocker lock(&m_mutex);
    return m_statuses[static_cast<std::size_t>(permission)];
}

void SimulatedPermissionProbe::setStatus(ProbedPermission permission, ProbedStatus status) {
    {
        QMutexLocker lock(&m_mutex);
        auto& slot = m_statuses[static_cast<std::size_t>(permission)];
        if (slot == status) {
            return;
        }
        slot = status;
    }
    emit changed(permission);
}

QCoro::Task<void> SimulatedPermissionProbe::requestNotificationAuthorization() {
    ++m_notificationRequests;
    if (m_notificationPromptAnswer) {
        setStatus(ProbedPermission::Notifications, *m_notificationPromptAnswer);
    }
    co_return;
}

QCoro::Task<bool> SimulatedPermissionProbe::requestScreenCaptureAccess() {
    ++m_screenCaptureRequests;
    co_return m_screenCaptureGrant;
}

bool SimulatedPermissionProbe::isAutomationTargetRunning(const QString& applicationID) const {
    return m_running.contains(applicationID);
}

bool SimulatedPermissionProbe::canOpenAutomationTarget(const QString& applicationID) const {
    return m_installed.contains(applicationID);
}

void SimulatedPermissionProbe::setAutomationTargetRunning(const QString& applicationID, bool running) {
    if (running) {
        m_running.insert(applicationID);
    } else {
        m_running.remove(applicationID);
    }
}

void SimulatedPermissionProbe::setAutomationTargetInstalled(const QString& applicationID, bool installed) {
    if (installed) {
        m_installed.insert(applicationID);
    } else {
        m_installed.remove(applicationID);
    }
}

void SimulatedPermissionProbe::openAutomationTargetInBackground(const QString& applicationID,
                                                                WorkspaceOpenCompletion completion) {
    m_openedTargets.append(applicationID);
    switch (m_openBehaviour) {
    case OpenBehaviour::Succeeds:
        m_running.insert(applicationID);
        completion(OpenedApplication{applicationID, 4242}, std::nullopt);
        break;
    case OpenBehaviour::Fails:
        completion(std::nullopt, QStringLiteral("The application could not be opened."));
        break;
    case OpenBehaviour::Held:
        m_heldOpens.append({applicationID, std::move(completion)});
        break;
    }
}

int SimulatedPermissionProbe::answerHeldOpens(std::optional<OpenedApplication> application,
                                              std::optional<QString> error) {
    auto held = std::exchange(m_heldOpens, {});
    for (auto& [id, completion] : held) {
        if (application) {
            m_running.insert(id);
        }
        completion(application, error);
    }
    return static_cast<int>(held.size());
}

void SimulatedPermissionProbe::setAutomationAnswer(const QString& applicationID, AutomationAnswer answer) {
    m_automationAnswers.insert(applicationID, answer);
}

QCoro::Task<AutomationAnswer>
SimulatedPermissionProbe::askAutomationPermission(const QString& applicationID) {
    m_askedAutomationTargets.append(applicationID);
    if (!m_running.contains(applicationID)) {
        co_return AutomationAnswer::TargetNotRunning;
    }
    co_return m_automationAnswers.value(applicationID, AutomationAnswer::Allowed);
}

} // namespace mivo
