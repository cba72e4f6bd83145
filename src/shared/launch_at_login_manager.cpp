#include "shared/launch_at_login_manager.h"

#include "platform/error_description.h"
#include "platform/notification_hub.h"
#include "shared/app_notification_names.h"

#include <QPointer>

namespace mivo {

LaunchAtLoginManager::LaunchAtLoginManager(LaunchAtLogin& service, NotificationHub& hub, QObject* parent)
    : QObject(parent)
    , m_service(service)
    , m_hub(hub)
    , m_statusState(stateFor(service.status())) {}

LaunchAtLoginManager::StatusState LaunchAtLoginManager::stateFor(LaunchAtLogin::Status status) {
    switch (status) {
    case LaunchAtLogin::Status::notRegistered:
        return {};
    case LaunchAtLogin::Status::enabled:
        return {true, false, std::nullopt};
    case LaunchAtLogin::Status::requiresApproval:
        return {false, true,
                QStringLiteral("Allow Mivo in System Settings > General > Login Items to finish enabling "
                               "Launch at Login.")};
    case LaunchAtLogin::Status::notFound:
        return {false, false, QStringLiteral("Mivo could not be registered as a Login Item.")};
    }
    return {false, false, QStringLiteral("Launch at Login status is unavailable.")};
}

void LaunchAtLoginManager::setStatusState(StatusState state) {
    if (m_statusState == state) {
        return;
    }
    m_statusState = std::move(state);
    emit statusStateChanged();
}

void LaunchAtLoginManager::refreshStatus() { setStatusState(stateFor(m_service.status())); }

void LaunchAtLoginManager::setUpdating(bool updating) {
    if (m_isUpdating != updating) {
        m_isUpdating = updating;
        emit isUpdatingChanged();
    }
}

QCoro::Task<void> LaunchAtLoginManager::setEnabled(bool enabled) {
    if (m_isUpdating || m_statusState.isEnabled == enabled) {
        co_return;
    }
    setUpdating(true);
    StatusState cleared = m_statusState;
    cleared.errorMessage.reset();
    setStatusState(std::move(cleared));

    QPointer<LaunchAtLoginManager> self(this);
    LaunchAtLogin& service = m_service;
    std::optional<QString> failure;
    try {
        if (enabled) {
            co_await service.registerItem();
        } else {
            co_await service.unregisterItem();
        }
    } catch (...) {
        failure = errorDescription(std::current_exception());
    }
    if (self) {
        finishChange(std::move(failure));
    }
}

void LaunchAtLoginManager::finishChange(std::optional<QString> errorMessage) {
    setUpdating(false);
    refreshStatus();
    if (errorMessage) {
        StatusState state = m_statusState;
        state.errorMessage = std::move(errorMessage);
        setStatusState(std::move(state));
    }
    m_hub.post(AppNotificationNames::launchAtLoginStatusDidChange);
}

} // namespace mivo
