#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

namespace mivo {

class NotificationHub;
class SessionEvents;

/// Keeps the system waiting before it sleeps while alive (see `SessionEvents::holdSleepDelay`).
/// Move only; releases when destroyed.
class SleepDelayHold final {
public:
    SleepDelayHold() = default;
    explicit SleepDelayHold(SessionEvents* events);
    SleepDelayHold(SleepDelayHold&& other) noexcept;
    SleepDelayHold& operator=(SleepDelayHold&& other) noexcept;
    SleepDelayHold(const SleepDelayHold&) = delete;
    SleepDelayHold& operator=(const SleepDelayHold&) = delete;
    ~SleepDelayHold() { reset(); }

    void reset();
    bool isHeld() const { return !m_events.isNull(); }

private:
    QPointer<SessionEvents> m_events;
};

/// The user session's power and lock happenings: the machine is about to sleep, has woken, the
/// session was locked or unlocked. Only real transitions are announced: a lock reported by two
/// sources gives one `locked`. Main thread.
class SessionEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// Whether the session is locked, as last reported (false until a source says otherwise).
    virtual bool isLocked() const = 0;

    /// While any hold lives, the system is asked to wait before it sleeps (as long as it allows),
    /// so that what `willSleep` starts gets going first. The wait ends once the `willSleep`
    /// handlers have run, and is asked for again after waking.
    [[nodiscard]] SleepDelayHold holdSleepDelay() { return SleepDelayHold(this); }
    /// Posts `screenIsLockedNotification` and `screenIsUnlockedNotification` on `hub` for every
    /// lock and unlock, for observers that go by name, for as long as both live.
    void postScreenLockNotifications(NotificationHub& hub);

    /// The names the screen lock and unlock are posted under, as the system's own.
    static inline const QString screenIsLockedNotification = QStringLiteral("com.apple.screenIsLocked");
    static inline const QString screenIsUnlockedNotification = QStringLiteral("com.apple.screenIsUnlocked");
    int sleepDelayHoldCount() const { return m_holds; }

signals:
    void willSleep();
    /// The system is about to restart or shut down.
    void willPowerOff();
    void didWake();
    void locked();
    void unlocked();

protected:
    /// The hold count went from zero to one (`wanted`) or back to zero.
    virtual void sleepDelayWantedChanged(bool wanted) { Q_UNUSED(wanted); }

private:
    friend class SleepDelayHold;
    void addHold();
    void removeHold();

    int m_holds = 0;
};

/// The login name of the user this process runs for; empty when the system does not know it.
QString currentUserLoginName();

} // namespace mivo
