#pragma once

#include "platform/async_event.h"
#include "platform/browser_bridge.h"
#include "platform/clock.h"
#include "platform/permission_probe.h"

#include <QDBusConnection>
#include <QMutex>
#include <array>
#include <chrono>
#include <list>
#include <memory>
#include <optional>

class QDBusServiceWatcher;
class QFileSystemWatcher;

namespace mivo {

class BusServiceFolders;
class FreedesktopNotificationCenter;
class Workspace;

/// Permission states of an X11 desktop, kept current from events:
/// - accessibility: allowed when the X server offers XTest and XInput 2, unsupported without
///   an X server (or without those extensions); screen recording: allowed with an X server;
/// - notifications: allowed while org.freedesktop.Notifications has an owner on the session
///   bus or the bus can start one on the first call, else unsupported; Bluetooth: allowed while
///   org.bluez has an owner on the system bus;
/// - launch at login: allowed while the XDG autostart entry exists and is enabled, else denied;
/// - automation: System Events allowed (nothing here needs it); Google Chrome as the browser
///   bridge says Mivo's extension stands (`browserAutomationStatus`), unsupported until a bridge
///   is attached; Safari unsupported.
/// Bus owners are followed through NameOwnerChanged (a startable service's leaving owner has the
/// bus asked again whether it can still start it), the autostart entry through a file watch
/// and the browser through the bridge's connection observer (the bridge reads the profiles anew
/// whenever the workspace's running applications change), so reading a state never goes to the
/// bus.
class LinuxPermissionProbe final : public PermissionProbe {
    Q_OBJECT
public:
    struct Options {
        /// Default: $XDG_CONFIG_HOME/autostart.
        QString autostartFolder;
        QString autostartFileName = QStringLiteral("app.mivo.Mivo.desktop");
        /// Absent: the bus arrives later through `attachSessionBus` / `attachSystemBus`, or
        /// never (its states stay unsupported).
        std::optional<QDBusConnection> sessionBus;
        std::optional<QDBusConnection> systemBus;
        /// Without `sessionBus`: how long settling waits for the bus attached later to answer
        /// whether a notification service runs or can be started, so that the first reading
        /// of the states has it. Absent: settling waits for no bus.
        std::optional<Clock::Duration> sessionBusWait;
    };

    explicit LinuxPermissionProbe(Clock& clock, QObject* parent = nullptr);
    LinuxPermissionProbe(Clock& clock, Options options, QObject* parent = nullptr);
    ~LinuxPermissionProbe() override;

    /// Starts following the owners on a bus that came up after construction (once per bus).
    void attachSessionBus(QDBusConnection bus);
    void attachSystemBus(QDBusConnection bus);
    /// Follows the bridge's connection to Google Chrome (once), and through `workspace` whether
    /// the browser that serves it runs; the workspace also starts it. The probe becomes the
    /// bridge's connection observer; bridge and workspace must outlive the probe's use of them,
    /// which ends with the probe.
    void attachBrowsers(BrowserBridge& browsers, Workspace& workspace);
    /// Takes what each of the centre's own checks (a run's) finds as the notifications' state: a
    /// service file added or removed while no daemon runs changes no owner on the bus, so only
    /// such a question tells.
    void followNotificationCenter(FreedesktopNotificationCenter& center);
    /// Asks the session bus again whether it can start a notification service whenever its
    /// service folders changed (a daemon installed, or its service file put back, while none
    /// runs), so that the rules that wait for one are armed again.
    void followBusServices(BusServiceFolders& services);

    /// The automation state of a browser connected as `connection` says: the extension
    /// connected, or switched on in a profile, allowed (a run waits for it to connect); switched
    /// off denied; missing not determined; no browser unsupported.
    static ProbedStatus browserAutomationStatus(const BrowserConnection& connection);
    /// What a rule that needs the browser says while `connection` keeps it from running; empty
    /// while it can run.
    static QString browserAutomationMessage(const BrowserConnection& connection);

    QCoro::Task<void> settled() override;
    ProbedStatus status(ProbedPermission permission) const override;
    // Nothing here prompts: notifications, screen capture and Bluetooth are never undecided.
    QCoro::Task<void> requestNotificationAuthorization() override { co_return; }
    QCoro::Task<bool> requestScreenCaptureAccess() override;
    void requestBluetoothAuthorization() override {}
    /// Google Chrome: the browser serving it runs (its extension answers, or the workspace lists
    /// it). Main thread.
    bool isAutomationTargetRunning(const QString& applicationID) const override;
    /// Google Chrome: a browser to serve it is installed. Main thread.
    bool canOpenAutomationTarget(const QString& applicationID) const override;
    /// Starts the browser serving Google Chrome, without activating it: through the bridge where
    /// it starts browsers (answered once started; a browser that ends at once is the run's wait
    /// for the extension to tell), else through the workspace (answered once its window showed).
    /// Not while the extension is switched off. Main thread.
    void openAutomationTargetInBackground(const QString& applicationID,
                                          WorkspaceOpenCompletion completion) override;
    QCoro::Task<AutomationAnswer> askAutomationPermission(const QString& applicationID) override;
    /// Google Chrome exists here once a bridge is attached, even while no browser is installed;
    /// Safari never does.
    bool isAvailable(ProbedPermission permission) const override;
    /// Google Chrome: `browserAutomationMessage` of the bridge's connection; notifications, while
    /// no service owns their name and the bus can start none: that none is running (there is
    /// nothing to allow).
    QString statusMessage(ProbedPermission permission) const override;
    // Every state follows an event: the bus owners, the autostart entry, the X server's
    // extensions (fixed for its life).
    bool announcesEveryChange() const override { return true; }

    /// Whether the autostart entry at `path` exists and is enabled.
    static bool autostartEntryIsEnabled(const QString& path);

private:
    /// Whether a name the bus can start counts as present. Session services do (they start on
    /// the first call); a system service runs where the system enabled it, so its owner alone
    /// tells.
    enum class BusActivation { counts, ignored };

    QCoro::Task<void> readInitialStates();
    QCoro::Task<void> readAttachedSessionBus(QDBusConnection bus);
    QCoro::Task<void> readX11State();
    QCoro::Task<void> readBusOwner(std::optional<QDBusConnection> bus, QString name,
                                   ProbedPermission permission, std::shared_ptr<quint64> changes,
                                   BusActivation activation);
    QDBusServiceWatcher* watchBusOwner(QDBusConnection bus, const QString& name, ProbedPermission permission,
                                       const std::shared_ptr<quint64>& changes, BusActivation activation);
    void readAutostartEntry();
    void rearmAutostartWatch();
    void setStatus(ProbedPermission permission, ProbedStatus status);
    void readBrowserConnection();
    bool isBrowserRunning(const BrowserConnection& connection) const;

    Clock& m_clock;
    Options m_options;
    mutable QMutex m_mutex;
    std::array<ProbedStatus, kProbedPermissionCount> m_statuses{};
    AsyncEvent m_settled;
    /// Set once the session bus attached later has answered about notifications (or the
    /// probe ends); only the probe's own settling waits for it.
    AsyncEvent m_sessionBusRead;
    QFileSystemWatcher* m_autostartWatcher = nullptr;
    /// Set once, on the main thread; `isAvailable` reads it under m_mutex.
    BrowserBridge* m_browsers = nullptr;
    Workspace* m_workspace = nullptr;
    /// Guarded by m_mutex.
    QString m_browserMessage;
    std::shared_ptr<quint64> m_notificationChanges = std::make_shared<quint64>(0);
    std::shared_ptr<quint64> m_bluetoothChanges = std::make_shared<quint64>(0);
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    QCoro::Task<void> m_initialReading;
    QCoro::Task<void> m_sessionBusReading;
    QCoro::Task<void> m_systemBusReading;
    /// The question after a startable service's owner left.
    QCoro::Task<void> m_ownerLeftReading;
    /// The question after the bus's service folders changed.
    QCoro::Task<void> m_servicesReading;
};

} // namespace mivo
