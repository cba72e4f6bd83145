#pragma once

#include "platform/system_control.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <functional>
#include <memory>
#include <optional>

namespace mivo {

class BusNameOwner;
class BusServiceFolders;

/// Session and machine requests on Linux: lock, restart, shut down and sleep go to logind on
/// the system bus (`Session.Lock` on this process's session, `Manager.Reboot(false)`,
/// `PowerOff(false)`, `CanSuspend`, `Suspend(false)`); the screen saver is the session bus's
/// `org.freedesktop.ScreenSaver` while that name has an owner or the bus can start one, else
/// the X server's own
/// (`xcb_force_screen_saver`, MIT-SCREEN-SAVER's state), asked off the main thread.
///
/// Tests run as users whom polkit lets restart the machine unasked: while `MIVO_TEST_TIER` is
/// set, lock, restart, shut-down and sleep are refused as `unsupported` and nothing is sent
/// unless `DBUS_SYSTEM_BUS_ADDRESS` names a bus of the test's own. Main thread.
class LogindSystemControl final : public SystemControl {
    Q_OBJECT
public:
    /// `sessionPath` gives logind's object path of this process's session, empty until known.
    explicit LogindSystemControl(std::function<QString()> sessionPath, QObject* parent = nullptr);
    ~LogindSystemControl() override;

    void attachSystemBus(QDBusConnection bus);
    void attachSessionBus(QDBusConnection bus);
    /// Asks the session bus again whether it can start a screen saver whenever its service
    /// folders changed: a locker installed while Mivo runs is used from then on.
    void followBusServices(BusServiceFolders& services);

    SystemControlCallNames callNames() const override;
    QCoro::Task<SystemRequestAnswer> lockSession() override;
    QCoro::Task<SystemRequestAnswer> reboot() override;
    QCoro::Task<SystemRequestAnswer> powerOff() override;
    QCoro::Task<SleepAvailability> canSuspend() override;
    QCoro::Task<SystemRequestAnswer> suspend() override;
    QCoro::Task<SystemRequestAnswer> startScreenSaver() override;
    QCoro::Task<std::optional<bool>> isScreenSaverActive() override;

    /// Whether requests that change the machine's power or lock may be sent from this process.
    static bool powerRequestsAllowed();

private:
    QCoro::Task<SystemRequestAnswer> callLogind(QDBusMessage message);
    bool screenSaverServicePresent() const;

    std::function<QString()> m_sessionPath;
    std::optional<QDBusConnection> m_system;
    std::optional<QDBusConnection> m_session;
    BusNameOwner* m_screenSaver = nullptr;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace mivo
