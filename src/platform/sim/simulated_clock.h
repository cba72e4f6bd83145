#pragma once

#include "platform/clock.h"
#include "platform/timer_queue.h"

#include <QTimeZone>

namespace mivo {

/// A clock that moves only when a test says so. Advancing fires every timer that falls due,
/// in deadline order, at its own deadline, so delays, timeouts and schedules are exact.
class SimulatedClock final : public Clock {
public:
    explicit SimulatedClock(QDateTime wallStart = QDateTime(QDate(2024, 1, 1), QTime(9, 0), Qt::UTC));

    QDateTime now() const override;
    Duration continuousNow() const override { return m_continuous; }
    /// UTC until a test sets another zone.
    QTimeZone timeZone() const override { return m_zone; }

    /// Moves both clocks forward by `delta`, firing due timers on the way.
    void advance(Duration delta);
    /// Fires the timers due now (those scheduled with a zero delay) without moving time.
    void runDue() { advance(Duration::zero()); }
    /// Jumps the wall clock alone (a user changing the time), without firing timers, and
    /// announces it (`wallClockSet`).
    void setWallTime(const QDateTime& wall);
    /// Changes the local time zone and announces it (`timeZoneChanged`) when it differs.
    void setTimeZone(const QTimeZone& zone);
    /// The machine sleeps for `delta`: the wall and continuous clocks move, timers fire late.
    void suspend(Duration delta);

    std::size_t pendingTimerCount() const;
    std::optional<Duration> nextDeadline() const { return m_timers.earliestDeadline(); }

protected:
    quint64 schedule(Duration deadline, Duration interval, std::function<void()> callback) override;
    void cancel(quint64 id) override { m_timers.remove(id); }
    bool isScheduled(quint64 id) const override { return m_timers.contains(id); }

private:
    QDateTime m_wallAtZero;
    QTimeZone m_zone = QTimeZone::utc();
    Duration m_continuous{0};
    TimerQueue m_timers;
};

} // namespace mivo
