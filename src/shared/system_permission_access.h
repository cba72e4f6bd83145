#pragma once

#include "platform/appearance.h"
#include "platform/cancellation_token.h"
#include "platform/clock.h"
#include "platform/notification_hub.h"
#include "platform/permission_probe.h"
#include "shared/rule_system_permission_requirement.h"

#include <QMutex>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mivo {

/// The low-level permission operations: read a permission, ask the system for it, start the
/// application an Automation request targets, and open the settings where the user grants a
/// permission by hand. Linux has no per-permission system settings, so every "open settings"
/// shows the application's own settings (the notification "openAppSettingsRequested").
///
/// Holds the notification permission as last read. Main thread, except where a member says
/// otherwise.
class SystemPermissionAccess final {
public:
    static constexpr Clock::Duration kBluetoothDecisionLimit = std::chrono::seconds(30);

    SystemPermissionAccess(PermissionProbe& probe, Appearance& appearance, NotificationHub& hub,
                           Clock& clock);
    ~SystemPermissionAccess();

    /// Called whenever a permission may have changed; the permission cache refreshes.
    void setChangeHandler(std::function<void()> handler) { m_onChange = std::move(handler); }

    // Notifications
    /// Reads the notification permission into the cached status; a new value calls the change
    /// handler.
    QCoro::Task<RuleSystemPermissionStatus> currentNotificationSettings();
    /// The notification permission as last read; `checking` before the first read. Thread-safe.
    RuleSystemPermissionStatus cachedNotificationStatus() const;
    /// Asks when undecided; shows the settings when not allowed.
    QCoro::Task<void> requestNotificationPermission();

    /// Asks for screen capture access and returns at once; afterwards the change handler runs
    /// and, when access was refused, the settings open.
    void requestScreenCaptureAccess();

    /// When the Bluetooth permission is decided, shows the settings; otherwise makes the system
    /// ask the user and calls the change handler once the answer is in (waiting at most 30 s).
    void requestBluetoothPermission();

    /// True when the system appearance is dark. Thread-safe.
    bool systemUsesDarkAppearance() const;

    // Automation targets
    bool isApplicationRunning(const QString& applicationID) const;
    bool isSystemEventsRunning() const;
    /// Starts the application without bringing it to the front; true when it runs afterwards.
    /// A missing application, a failed or unanswered open (10 s) and cancellation give false.
    QCoro::Task<bool> launchApplicationIfNeeded(const QString& applicationID, CancellationToken token = {});
    /// Asks for permission to automate System Events (the system may prompt). None: System
    /// Events is not running.
    QCoro::Task<std::optional<RuleSystemPermissionStatus>> systemEventsAutomationPermission();
    /// Asks for permission to automate another application; a target that is not running
    /// counts as allowed.
    QCoro::Task<RuleSystemPermissionStatus> automationPermissionStatus(const QString& applicationID);
    /// Starts System Events when needed and asks for its Automation permission; shows the
    /// settings when it is denied. The change handler runs in every case.
    QCoro::Task<void> requestSystemEventsAutomation();
    /// The same for another application.
    QCoro::Task<void> requestApplicationAutomation(const QString& applicationID);

    // Settings
    /// Shows the application's own settings.
    void openApplicationSettings();
    void openAccessibilitySettings() { openApplicationSettings(); }
    void openNotificationSettings() { openApplicationSettings(); }
    void openScreenRecordingSettings() { openApplicationSettings(); }
    void openAutomationSettings() { openApplicationSettings(); }
    void openBluetoothSettings() { openApplicationSettings(); }

private:
    void notifyChange();
    QCoro::Task<void> awaitBluetoothDecision();

    PermissionProbe& m_probe;
    Appearance& m_appearance;
    NotificationHub& m_hub;
    Clock& m_clock;
    std::function<void()> m_onChange;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    mutable QMutex m_notificationMutex;
    RuleSystemPermissionStatus m_notificationStatus = RuleSystemPermissionStatus::checking;
};

RuleSystemPermissionStatus ruleSystemPermissionStatus(ProbedStatus status);

} // namespace mivo
