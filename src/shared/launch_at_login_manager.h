#pragma once

#include "platform/launch_at_login.h"

#include <QObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mivo {

class NotificationHub;

/// The settings screen's "Launch at Login" switch: registers or unregisters Mivo through the
/// LaunchAtLogin service and publishes the state to show. A change posts
/// "launchAtLoginStatusDidChange" when it is done; a second change while one runs is ignored.
///
/// Main thread. The service and the hub must outlive the manager.
class LaunchAtLoginManager final : public QObject {
    Q_OBJECT
public:
    struct StatusState {
        bool isEnabled = false;
        bool requiresApproval = false;
        std::optional<QString> errorMessage;
        friend bool operator==(const StatusState&, const StatusState&) = default;
    };

    LaunchAtLoginManager(LaunchAtLogin& service, NotificationHub& hub, QObject* parent = nullptr);

    /// The state shown for a status of the service.
    static StatusState stateFor(LaunchAtLogin::Status status);

    const StatusState& statusState() const { return m_statusState; }
    /// The settings screen's binding writes it.
    void setStatusState(StatusState state);
    bool isUpdating() const { return m_isUpdating; }

    /// Reads the service's status; publishes only a different state.
    void refreshStatus();
    /// Registers or unregisters; returns at once when a change runs or nothing would change.
    QCoro::Task<void> setEnabled(bool enabled);

signals:
    void statusStateChanged();
    void isUpdatingChanged();

private:
    void setUpdating(bool updating);
    void finishChange(std::optional<QString> errorMessage);

    LaunchAtLogin& m_service;
    NotificationHub& m_hub;
    StatusState m_statusState;
    bool m_isUpdating = false;
};

} // namespace mivo
