#pragma once

#include "platform/clock.h"
#include "platform/timer_queue.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <optional>

class QSocketNotifier;

namespace mivo {

class TimeZoneBusWatch;
class BusNameOwner;

/// The real clock. Timers run on one timerfd on CLOCK_BOOTTIME, so a sleep that spans a
/// suspend ends on time by the continuous clock (a 60 s sleep across a 50 s suspend ends
/// 10 s after resume), which QTimer's monotonic clock would not do.
///
/// A wall clock set is seen by a second timerfd on CLOCK_REALTIME armed with
/// TFD_TIMER_CANCEL_ON_SET (its read fails with ECANCELED when the clock is set). A zone
/// change is seen by inotify on /etc/localtime and /etc (tools replace the link), and by
/// timedated's PropertiesChanged for "Timezone" once the system bus is attached. On a zone
/// change the C library and ICU load the zone anew before `timeZoneChanged` is emitted.
class SystemClock final : public Clock {
public:
    /// `zoneFile` is the link that names the local zone; tests point it elsewhere.
    explicit SystemClock(QString zoneFile = QStringLiteral("/etc/localtime"));
    ~SystemClock() override;

    QDateTime now() const override;
    Duration continuousNow() const override;
    QTimeZone timeZone() const override;

    /// Follows timedated on `bus` (once; a later call is ignored).
    void attachSystemBus(QDBusConnection bus);

protected:
    quint64 schedule(Duration deadline, Duration interval, std::function<void()> callback) override;
    void cancel(quint64 id) override;
    bool isScheduled(quint64 id) const override { return m_timers.contains(id); }

private:
    void onReadable();
    void rearm();
    void armWallClockWatch();
    void onWallClockReadable();
    void watchZoneFiles();
    void onZoneFilesReadable();
    void reloadTimeZone();

    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
    TimerQueue m_timers;
    bool m_firing = false;

    int m_wallFd = -1;
    QSocketNotifier* m_wallNotifier = nullptr;
    QByteArray m_zoneFile;
    QByteArray m_zoneFileName;
    int m_inotifyFd = -1;
    int m_localtimeWatch = -1;
    QSocketNotifier* m_inotifyNotifier = nullptr;
    std::unique_ptr<TimeZoneBusWatch> m_busWatch;
};

/// timedated's zone announcements on the system bus, taken only from timedated itself.
class TimeZoneBusWatch final : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    TimeZoneBusWatch(QDBusConnection bus, std::function<void()> zoneChanged);

private slots:
    void onPropertiesChanged(const QString& interface, const QVariantMap& changed,
                             const QStringList& invalidated);

private:
    QDBusConnection m_bus;
    std::function<void()> m_zoneChanged;
    BusNameOwner* m_owner = nullptr;
};

} // namespace mivo
