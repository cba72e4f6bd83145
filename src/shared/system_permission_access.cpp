#include "shared/system_permission_access.h"

#include "platform/async_event.h"
#include "platform/bounded_wait.h"
#include "shared/rule_workspace_open_waiter.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcPermissions, "mivo.shared.permissions")

namespace mivo {

RuleSystemPermissionStatus ruleSystemPermissionStatus(ProbedStatus status) {
    switch (status) {
    case ProbedStatus::Allowed:
        return RuleSystemPermissionStatus::allowed;
    case ProbedStatus::NotDetermined:
        return RuleSystemPermissionStatus::notDetermined;
    case ProbedStatus::Denied:
        return RuleSystemPermissionStatus::denied;
    case ProbedStatus::Unsupported:
        return RuleSystemPermissionStatus::unsupported;
    }
    return RuleSystemPermissionStatus::unsupported;
}

namespace {

RuleSystemPermissionStatus statusOfAnswer(AutomationAnswer answer) {
    switch (answer) {
    case AutomationAnswer::Allowed:
    case AutomationAnswer::TargetNotRunning:
        return RuleSystemPermissionStatus::allowed;
    case AutomationAnswer::NotDetermined:
        return RuleSystemPermissionStatus::notDetermined;
    case AutomationAnswer::Denied:
        return RuleSystemPermissionStatus::denied;
    case AutomationAnswer::Unsupported:
        return RuleSystemPermissionStatus::unsupported;
    }
    return RuleSystemPermissionStatus::unsupported;
}

} // namespace

SystemPermissionAccess::SystemPermissionAccess(PermissionProbe& probe, Appearance& appearance,
                                               NotificationHub& hub, Clock& clock)
    : m_probe(probe)
    , m_appearance(appearance)
    , m_hub(hub)
    , m_clock(clock) {}

SystemPermissionAccess::~SystemPermissionAccess() { *m_alive = false; }

void SystemPermissionAccess::notifyChange() {
    if (m_onChange) {
        m_onChange();
    }
}

void SystemPermissionAccess::openApplicationSettings() {
    m_hub.post(QStringLiteral("openAppSettingsRequested"));
}

QCoro::Task<RuleSystemPermissionStatus> SystemPermissionAccess::currentNotificationSettings() {
    auto alive = m_alive;
    co_await m_probe.settled();
    if (!*alive) {
        co_return RuleSystemPermissionStatus::unsupported;
    }
    const auto status = ruleSystemPermissionStatus(m_probe.status(ProbedPermission::Notifications));
    bool changed = false;
    {
        QMutexLocker lock(&m_notificationMutex);
        changed = m_notificationStatus != status;
        m_notificationStatus = status;
    }
    if (changed) {
        notifyChange();
    }
    co_return status;
}

RuleSystemPermissionStatus SystemPermissionAccess::cachedNotificationStatus() const {
    QMutexLocker lock(&m_notificationMutex);
    return m_notificationStatus;
}

QCoro::Task<void> SystemPermissionAccess::requestNotificationPermission() {
    auto alive = m_alive;
    auto status = co_await currentNotificationSettings();
    if (!*alive) {
        co_return;
    }
    if (status == RuleSystemPermissionStatus::notDetermined) {
        co_await m_probe.requestNotificationAuthorization();
        if (!*alive) {
            co_return;
        }
        status = co_await currentNotificationSettings();
        if (!*alive) {
            co_return;
        }
    }
    if (status != RuleSystemPermissionStatus::allowed) {
        openNotificationSettings();
    }
}

void SystemPermissionAccess::requestScreenCaptureAccess() {
    auto request = [](SystemPermissionAccess* self, std::shared_ptr<bool> alive) -> QCoro::Task<void> {
        const bool granted = co_await self->m_probe.requestScreenCaptureAccess();
        if (!*alive) {
            co_return;
        }
        self->notifyChange();
        if (!granted) {
            self->openScreenRecordingSettings();
        }
    };
    [[maybe_unused]] auto running = request(this, m_alive);
}

void SystemPermissionAccess::requestBluetoothPermission() {
    if (m_probe.status(ProbedPermission::Bluetooth) != ProbedStatus::NotDetermined) {
        openBluetoothSettings();
        return;
    }
    m_probe.requestBluetoothAuthorization();
    [[maybe_unused]] auto running = awaitBluetoothDecision();
}

QCoro::Task<void> SystemPermissionAccess::awaitBluetoothDecision() {
    auto alive = m_alive;
    PermissionProbe* probe = &m_probe;
    auto decided = [probe] {
        return probe->status(ProbedPermission::Bluetooth) != ProbedStatus::NotDetermined;
    };
    AsyncEvent decision;
    QObject context;
    QObject::connect(probe, &PermissionProbe::changed, &context, [decided, decision]() mutable {
        if (decided()) {
            decision.set();
        }
    });
    if (decided()) {
        decision.set();
    }
    CancellationSource stopWaiting;
    const auto waited =
        co_await awaitBounded<void>(decision.wait(stopWaiting.token()), m_clock, kBluetoothDecisionLimit);
    stopWaiting.cancel();
    if (*alive && waited.end == WaitEnd::Completed) {
        notifyChange();
    }
}

bool SystemPermissionAccess::systemUsesDarkAppearance() const { return m_appearance.usesDarkAppearance(); }

bool SystemPermissionAccess::isApplicationRunning(const QString& applicationID) const {
    return m_probe.isAutomationTargetRunning(applicationID);
}

bool SystemPermissionAccess::isSystemEventsRunning() const {
    return isApplicationRunning(kSystemEventsApplicationID);
}

QCoro::Task<bool> SystemPermissionAccess::launchApplicationIfNeeded(const QString& applicationID,
                                                                    CancellationToken token) {
    if (isApplicationRunning(applicationID)) {
        co_return true;
    }
    if (!m_probe.canOpenAutomationTarget(applicationID)) {
        co_return false;
    }
    PermissionProbe* probe = &m_probe;
    try {
        const auto result = co_await RuleWorkspaceOpenWaiter::wait(
            [probe, applicationID](WorkspaceOpenCompletion completion) {
                probe->openAutomationTargetInBackground(applicationID, std::move(completion));
            },
            m_clock, std::move(token));
        if (result.error) {
            qCInfo(lcPermissions) << "Could not start" << applicationID << result.error->message();
        }
        co_return result.application.has_value() && !result.error;
    } catch (const CancellationError&) {
        co_return false;
    }
}

QCoro::Task<std::optional<RuleSystemPermissionStatus>>
SystemPermissionAccess::systemEventsAutomationPermission() {
    const auto answer = co_await m_probe.askAutomationPermission(kSystemEventsApplicationID);
    if (answer == AutomationAnswer::TargetNotRunning) {
        co_return std::nullopt;
    }
    co_return statusOfAnswer(answer);
}

QCoro::Task<RuleSystemPermissionStatus>
SystemPermissionAccess::automationPermissionStatus(const QString& applicationID) {
    co_return statusOfAnswer(co_await m_probe.askAutomationPermission(applicationID));
}

QCoro::Task<void> SystemPermissionAccess::requestSystemEventsAutomation() {
    auto alive = m_alive;
    const bool launched = co_await launchApplicationIfNeeded(kSystemEventsApplicationID);
    if (!*alive) {
        co_return;
    }
    if (launched) {
        const auto status = co_await systemEventsAutomationPermission();
        if (!*alive) {
            co_return;
        }
        if (status == RuleSystemPermissionStatus::denied) {
            openAutomationSettings();
        }
    }
    notifyChange();
}

QCoro::Task<void> SystemPermissionAccess::requestApplicationAutomation(const QString& applicationID) {
    auto alive = m_alive;
    const bool launched = co_await launchApplicationIfNeeded(applicationID);
    if (!*alive) {
        co_return;
    }
    if (launched) {
        const auto status = co_await automationPermissionStatus(applicationID);
        if (!*alive) {
            co_return;
        }
        if (status == RuleSystemPermissionStatus::denied) {
            openAutomationSettings();
        }
    }
    notifyChange();
}

} // namespace mivo
