#include "platform/linux/system_clock.h"

#include <QLoggingCategory>
#include <QSocketNotifier>
#include <cerrno>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcClock, "mivo.platform.clock")

namespace mivo {

namespace {
timespec toTimespec(std::chrono::nanoseconds d) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(d.count() / 1'000'000'000);
    ts.tv_nsec = static_cast<long>(d.count() % 1'000'000'000);
    return ts;
}
} // namespace

SystemClock::SystemClock() {
    m_fd = ::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_fd < 0) {
        qFatal("timerfd_create(CLOCK_BOOTTIME) failed: %s", strerror(errno));
    }
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read);
    QObject::connect(m_notifier, &QSocketNotifier::activated, m_notifier, [this] { onReadable(); });
}

SystemClock::~SystemClock() {
    delete m_notifier;
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

QDateTime SystemClock::now() const { return QDateTime::currentDateTimeUtc(); }

Clock::Duration SystemClock::continuousNow() const {
    timespec ts{};
    ::clock_gettime(CLOCK_BOOTTIME, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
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

} // namespace mivo
