#include "platform/linux/system_clock.h"

#include "platform/linux/bus_property_mirror.h"
#include "platform/local_time_zone.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <limits>
#include <sys/inotify.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unicode/timezone.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcClock, "mivo.platform.clock")

namespace mivo {

namespace {

const QString kTimedateService = QStringLiteral("org.freedesktop.timedate1");
const QString kTimedatePath = QStringLiteral("/org/freedesktop/timedate1");

timespec toTimespec(std::chrono::nanoseconds d) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(d.count() / 1'000'000'000);
    ts.tv_nsec = static_cast<long>(d.count() % 1'000'000'000);
    return ts;
}

} // namespace

SystemClock::SystemClock(QString zoneFile)
    : m_zoneFile(QFile::encodeName(zoneFile))
    , m_zoneFileName(QFile::encodeName(QFileInfo(zoneFile).fileName())) {
    m_fd = ::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_fd < 0) {
        qFatal("timerfd_create(CLOCK_BOOTTIME) failed: %s", strerror(errno));
    }
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read);
    QObject::connect(m_notifier, &QSocketNotifier::activated, m_notifier, [this] { onReadable(); });

    m_wallFd = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_wallFd >= 0) {
        m_wallNotifier = new QSocketNotifier(m_wallFd, QSocketNotifier::Read);
        QObject::connect(m_wallNotifier, &QSocketNotifier::activated, m_wallNotifier,
                         [this] { onWallClockReadable(); });
        armWallClockWatch();
    } else {
        qCWarning(lcClock) << "Wall clock changes go unnoticed: timerfd_create(CLOCK_REALTIME) failed:"
                           << strerror(errno);
    }

    m_inotifyFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_inotifyFd >= 0) {
        // The folder too: the link is replaced (a new link renamed over it, or removed and made
        // again), which a watch on the old file does not see.
        const QByteArray folder = QFile::encodeName(QFileInfo(zoneFile).absolutePath());
        if (::inotify_add_watch(m_inotifyFd, folder.constData(),
                                IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_CLOSE_WRITE) < 0) {
            qCWarning(lcClock) << "Cannot watch" << folder << "for zone changes:" << strerror(errno);
        }
        watchZoneFiles();
        m_inotifyNotifier = new QSocketNotifier(m_inotifyFd, QSocketNotifier::Read);
        QObject::connect(m_inotifyNotifier, &QSocketNotifier::activated, m_inotifyNotifier,
                         [this] { onZoneFilesReadable(); });
    } else {
        qCWarning(lcClock) << "Zone changes go unnoticed: inotify_init1 failed:" << strerror(errno);
    }
}

SystemClock::~SystemClock() {
    m_busWatch.reset();
    delete m_notifier;
    delete m_wallNotifier;
    delete m_inotifyNotifier;
    for (int fd : {m_fd, m_wallFd, m_inotifyFd}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

QDateTime SystemClock::now() const { return QDateTime::currentDateTimeUtc(); }

Clock::Duration SystemClock::continuousNow() const {
    timespec ts{};
    ::clock_gettime(CLOCK_BOOTTIME, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

QTimeZone SystemClock::timeZone() const { return QTimeZone::systemTimeZone(); }

void SystemClock::attachSystemBus(QDBusConnection bus) {
    if (m_busWatch || !bus.isConnected()) {
        return;
    }
    m_busWatch = std::make_unique<TimeZoneBusWatch>(std::move(bus), [this] { reloadTimeZone(); });
}

quint64 SystemClock::schedule(Duration deadline, Duration interval, std::function<void()> callback) {
    const quint64 id = m_timers.add(deadline, interval, std::move(callback));
    rearm();
    return id;
}

void SystemClock::cancel(quint64 id) {
    m_timers.remove(id);
    rearm();
}

void SystemClock::onReadable() {
    uint64_t expirations = 0;
    while (::read(m_fd, &expirations, sizeof expirations) > 0) {
    }
    m_firing = true;
    // Fire what is due as of now; timers a callback adds for later wait for the next wake-up.
    const Duration now = continuousNow();
    while (m_timers.fireNext(now)) {
    }
    m_firing = false;
    rearm();
}

void SystemClock::rearm() {
    if (m_firing) {
        return;
    }
    itimerspec spec{};
    if (auto deadline = m_timers.earliestDeadline()) {
        // An absolute deadline of zero would disarm the timer; one nanosecond fires at once.
        spec.it_value = toTimespec(std::max(*deadline, Duration(1)));
    }
    if (::timerfd_settime(m_fd, TFD_TIMER_ABSTIME, &spec, nullptr) != 0) {
        qCWarning(lcClock) << "timerfd_settime failed:" << strerror(errno);
    }
}

void SystemClock::armWallClockWatch() {
    // Never meant to expire: the timer exists for the cancellation a clock set causes.
    itimerspec spec{};
    spec.it_value.tv_sec = std::numeric_limits<time_t>::max() / 2;
    if (::timerfd_settime(m_wallFd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr) != 0) {
        qCWarning(lcClock) << "Wall clock changes go unnoticed: timerfd_settime failed:" << strerror(errno);
    }
}

void SystemClock::onWallClockReadable() {
    uint64_t expirations = 0;
    bool set = false;
    for (;;) {
        if (::read(m_wallFd, &expirations, sizeof expirations) >= 0) {
            continue;
        }
        if (errno == ECANCELED) {
            set = true;
            continue;
        }
        break;
    }
    // A cancelled timer stays cancelled (and readable) until it is armed again.
    armWallClockWatch();
    if (set) {
        qCInfo(lcClock) << "The wall clock was set";
        emit changes().wallClockSet();
    }
}

void SystemClock::watchZoneFiles() {
    if (m_localtimeWatch >= 0) {
        ::inotify_rm_watch(m_inotifyFd, m_localtimeWatch);
    }
    // Follows the link: catches a zone file written in place. Missing is fine (UTC); the /etc
    // watch sees it appear.
    m_localtimeWatch = ::inotify_add_watch(m_inotifyFd, m_zoneFile.constData(),
                                           IN_CLOSE_WRITE | IN_MOVE_SELF | IN_DELETE_SELF);
}

void SystemClock::onZoneFilesReadable() {
    alignas(inotify_event) std::array<char, 4096> buffer{};
    bool zoneChanged = false;
    for (;;) {
        const ssize_t length = ::read(m_inotifyFd, buffer.data(), buffer.size());
        if (length <= 0) {
            break;
        }
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + offset);
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->wd == m_localtimeWatch) {
                zoneChanged = zoneChanged || (event->mask & IN_IGNORED) == 0;
                continue;
            }
            const char* name = event->len > 0 ? event->name : "";
            // Debian also names the zone in /etc/timezone.
            if (name == m_zoneFileName || std::strcmp(name, "timezone") == 0) {
                zoneChanged = true;
            }
        }
    }
    if (zoneChanged) {
        watchZoneFiles();
        reloadTimeZone();
    }
}

void SystemClock::reloadTimeZone() {
    ::tzset();
    icu::TimeZone::adoptDefault(icu::TimeZone::detectHostTimeZone());
    noteLocalTimeZoneChanged();
    qCInfo(lcClock) << "The time zone changed; now" << QTimeZone::systemTimeZoneId();
    emit changes().timeZoneChanged();
}

TimeZoneBusWatch::TimeZoneBusWatch(QDBusConnection bus, std::function<void()> zoneChanged)
    : m_bus(std::move(bus))
    , m_zoneChanged(std::move(zoneChanged)) {
    // No service in the match: naming one makes QtDBus look its owner up with a blocking call.
    // The sender is checked against timedated's owner instead.
    if (!m_bus.connect(QString(), kTimedatePath, QStringLiteral("org.freedesktop.DBus.Properties"),
                       QStringLiteral("PropertiesChanged"), this,
                       SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)))) {
        qCWarning(lcClock) << "Cannot follow timedated:" << m_bus.lastError().message();
    }
    m_owner = new BusNameOwner(m_bus, kTimedateService, this);
}

void TimeZoneBusWatch::onPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                           const QStringList& invalidated) {
    if (!calledFromDBus() || !m_owner->sent(message())) {
        return;
    }
    if (interface == kTimedateService &&
        (changed.contains(QStringLiteral("Timezone")) || invalidated.contains(QStringLiteral("Timezone")))) {
        m_zoneChanged();
    }
}

} // namespace mivo
