#include "platform/sim/simulated_clock.h"

namespace mivo {

SimulatedClock::SimulatedClock(QDateTime wallStart)
    : m_wallAtZero(wallStart.toUTC()) {}

QDateTime SimulatedClock::now() const {
    return m_wallAtZero.addMSecs(std::chrono::duration_cast<std::chrono::milliseconds>(m_continuous).count());
}

void SimulatedClock::advance(Duration delta) {
    const Duration target = m_continuous + std::max(delta, Duration::zero());
    while (auto deadline = m_timers.earliestDeadline()) {
        if (*deadline > target) {
            break;
        }
        m_continuous = std::max(m_continuous, *deadline);
        m_timers.fireNext(m_continuous);
    }
    m_continuous = target;
}

void SimulatedClock::setWallTime(const QDateTime& wall) {
    m_wallAtZero =
        wall.toUTC().addMSecs(-std::chrono::duration_cast<std::chrono::milliseconds>(m_continuous).count());
    emit changes().wallClockSet();
}

void SimulatedClock::setTimeZone(const QTimeZone& zone) {
    if (zone == m_zone) {
        return;
    }
    m_zone = zone;
    emit changes().timeZoneChanged();
}

void SimulatedClock::suspend(Duration delta) {
    m_continuous += delta;
    runDue();
}

std::size_t SimulatedClock::pendingTimerCount() const { return m_timers.size(); }

quint64 SimulatedClock::schedule(Duration deadline, Duration interval, std::function<void()> callback) {
    return m_timers.add(deadline, interval, std::move(callback));
}

} // namespace mivo
