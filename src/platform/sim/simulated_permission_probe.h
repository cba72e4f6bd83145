#pragma once

#include "platform/permission_probe.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QSet>
#include <array>

namespace mivo {

/// A permission probe whose every state and answer a test sets. Everything starts allowed,
/// with no automation target installed or running.
class SimulatedPermissionProbe final : public PermissionProbe {
    Q_OBJECT
public:
    /// How an open request of an automation target is answered.
    enum class OpenBehaviour { Succeeds, Fails, Held };

    using PermissionProbe::PermissionProbe;

    QCoro::Task<void> settled() override { co_return; }
    ProbedStatus status(ProbedPermission permission) const override;
    QCoro::Task<void> requestNotificationAuthorization() override;
    QCoro::Task<bool> requestScreenCaptureAccess() override;
    void requestBluetoothAuthorization() override { ++m_bluetoothRequests; }
    bool isAutomationTargetRunning(const QString& applicationID) const override;
    bool canOpenAutomationTarget(const QString& applicationID) const override;
    void openAutomationTargetInBackground(const QString& applicationID,
                                          WorkspaceOpenCompletion completion) override;
    QCoro::Task<AutomationAnswer> askAutomationPermission(const QString& applicationID) override;

    // Driving the simulation.
    /// Sets a state; emits `changed` when it differs.
    void setStatus(ProbedPermission permission, ProbedStatus status);
    void setAutomationTargetRunning(const QString& applicationID, bool running);
    void setAutomationTargetInstalled(const QString& applicationID, bool installed);
    void setOpenBehaviour(OpenBehaviour behaviour) { m_openBehaviour = behaviour; }
    void setAutomationAnswer(const QString& applicationID, AutomationAnswer answer);
    /// The notification state after the user answered the notification prompt.
    void setNotificationPromptAnswer(ProbedStatus status) { m_notificationPromptAnswer = status; }
    void setScreenCaptureGrant(bool granted) { m_screenCaptureGrant = granted; }
    bool announcesEveryChange() const override { return m_announcesEveryChange; }
    void setAnnouncesEveryChange(bool announces) { m_announcesEveryChange = announces; }
    /// Answers the held open requests (OpenBehaviour::Held) in order; gives how many there were.
    int answerHeldOpens(std::optional<OpenedApplication> application, std::optional<QString> error);

    // What was asked.
    int notificationRequests() const { return m_notificationRequests; }
    int screenCaptureRequests() const { return m_screenCaptureRequests; }
    int bluetoothRequests() const { return m_bluetoothRequests; }
    const QStringList& openedTargets() const { return m_openedTargets; }
    const QStringList& askedAutomationTargets() const { return m_askedAutomationTargets; }

private:
    mutable QMutex m_mutex;
    std::array<ProbedStatus, kProbedPermissionCount> m_statuses{
        ProbedStatus::Allowed, ProbedStatus::Allowed, ProbedStatus::Allowed, ProbedStatus::Allowed,
        ProbedStatus::Allowed, ProbedStatus::Allowed, ProbedStatus::Allowed, ProbedStatus::Allowed};
    QSet<QString> m_running;
    QSet<QString> m_installed;
    QHash<QString, AutomationAnswer> m_automationAnswers;
    OpenBehaviour m_openBehaviour = OpenBehaviour::Succeeds;
    QList<std::pair<QString, WorkspaceOpenCompletion>> m_heldOpens;
    std::optional<ProbedStatus> m_notificationPromptAnswer;
    bool m_screenCaptureGrant = true;
    int m_notificationRequests = 0;
    int m_screenCaptureRequests = 0;
    int m_bluetoothRequests = 0;
    QStringList m_openedTargets;
    QStringList m_askedAutomationTargets;
    bool m_announcesEveryChange = false;
};

} // namespace mivo
