#pragma once

#include "platform/clock.h"
#include "platform/session_events.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusUnixFileDescriptor>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mivo {

class BusNameOwner;
class BusPropertyMirror;

/// The session's happenings from logind on the system bus: `PrepareForSleep(true)` and
/// `(false)` are will-sleep and did-wake, `PrepareForShutdown(true)` is will-power-off; lock and unlock are
/// the `LockedHint` of this process's session (`$XDG_SESSION_ID`, else the session of our process). Screen
/// lockers that only announce `org.freedesktop.ScreenSaver.ActiveChanged` on the session bus count too; the
/// two sources make one lock state, so a lock both report is announced once.
///
/// While sleep delays are held, a logind "delay" inhibitor for "sleep" is held: logind then
/// waits (up to its InhibitDelayMaxSec) before sleeping. It is released one turn of the event
/// loop after `willSleep` (what the handlers started is under way by then) and taken anew after
/// waking. Every bus call is asynchronous with a bound; signals count only from the owner of
/// the service's name. Main thread.
class LogindSessionEvents final : public SessionEvents, protected QDBusContext {
    Q_OBJECT
public:
    explicit LogindSessionEvents(Clock& clock, QObject* parent = nullptr);
    ~LogindSessionEvents() override;

    /// Starts following logind on `bus` (once; a later call is ignored).
    void attachSystemBus(QDBusConnection bus);
    /// Starts following a screen locker on `bus` (once).
    void attachSessionBus(QDBusConnection bus);

    bool isLocked() const override { return m_locked; }
    /// Whether the inhibitor is held now.
    bool holdsInhibitor() const { return m_inhibitor.isValid(); }
    /// The object path of this process's session, once found.
    const QString& sessionPath() const { return m_sessionPath; }

protected:
    void sleepDelayWantedChanged(bool wanted) override;

private slots:
    void onPrepareForSleep(bool start);
    void onPrepareForShutdown(bool start);
    void onScreenSaverActiveChanged(bool active);

private:
    QCoro::Task<void> takeInhibitor();
    QCoro::Task<void> findSession();
    void releaseInhibitor();
    void onSessionPropertiesChanged();
    void updateLocked(bool announce);

    Clock& m_clock;
    std::optional<QDBusConnection> m_system;
    std::optional<QDBusConnection> m_session;
    BusNameOwner* m_logind = nullptr;
    BusNameOwner* m_screenSaver = nullptr;
    BusPropertyMirror* m_sessionProperties = nullptr;
    QString m_sessionPath;
    QDBusUnixFileDescriptor m_inhibitor;
    bool m_takingInhibitor = false;
    bool m_asleep = false;
    ClockTimer m_release;
    std::optional<bool> m_lockedHint;
    bool m_screenSaverActive = false;
    bool m_locked = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace mivo
