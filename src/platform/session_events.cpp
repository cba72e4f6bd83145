#include "platform/session_events.h"

#include "platform/notification_hub.h"

#include <pwd.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace mivo {

SleepDelayHold::SleepDelayHold(SessionEvents* events)
    : m_events(events) {
    if (events) {
        events->addHold();
    }
}

SleepDelayHold::SleepDelayHold(SleepDelayHold&& other) noexcept
    : m_events(std::exchange(other.m_events, nullptr)) {}

SleepDelayHold& SleepDelayHold::operator=(SleepDelayHold&& other) noexcept {
    if (this != &other) {
        reset();
        m_events = std::exchange(other.m_events, nullptr);
    }
    return *this;
}

void SleepDelayHold::reset() {
    if (auto events = std::exchange(m_events, nullptr)) {
        events->removeHold();
    }
}

void SessionEvents::addHold() {
    if (++m_holds == 1) {
        sleepDelayWantedChanged(true);
    }
}

void SessionEvents::removeHold() {
    if (m_holds > 0 && --m_holds == 0) {
        sleepDelayWantedChanged(false);
    }
}

void SessionEvents::postScreenLockNotifications(NotificationHub& hub) {
    connect(this, &SessionEvents::locked, &hub, [&hub] { hub.post(screenIsLockedNotification); });
    connect(this, &SessionEvents::unlocked, &hub, [&hub] { hub.post(screenIsUnlockedNotification); });
}

QString currentUserLoginName() {
    // getpwuid_r: another thread may read the password database at the same time.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? std::size_t(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) {
        return {};
    }
    return QString::fromLocal8Bit(found->pw_name);
}

} // namespace mivo
