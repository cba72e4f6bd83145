#pragma once

#include "platform/cancellation_token.h"

#include <QDateTime>
#include <QObject>
#include <QTimeZone>
#include <chrono>
#include <functional>
#include <qcoro/qcorotask.h>

namespace mivo {

class Clock;

/// A one-shot or repeating timer on a clock's continuous time. Stops when destroyed.
class ClockTimer {
public:
    ClockTimer() = default;
    ClockTimer(Clock* clock, quint64 id)
        : m_clock(clock)
        , m_id(id) {}
    ClockTimer(ClockTimer&& other) noexcept;
    ClockTimer& operator=(ClockTimer&& other) noexcept;
    ClockTimer(const ClockTimer&) = delete;
    ClockTimer& operator=(const ClockTimer&) = delete;
    ~ClockTimer() { stop(); }

    void stop();
    bool isActive() const;

private:
    Clock* m_clock = nullptr;
    quint64 m_id = 0;
};

/// What a clock announces besides its timers. Signals come on the main thread.
class ClockChanges final : public QObject {
    Q_OBJECT
signals:
    /// Someone set the wall clock (by hand, or a time service stepped it): wall times read
    /// before no longer follow from the continuous clock.
    void wallClockSet();
    /// The local time zone changed; `Clock::timeZone()` already gives the new one.
    void timeZoneChanged();
};

/// Every behaviour that depends on time reads it here: the wall clock, the continuous clock
/// (which keeps counting while the machine sleeps), timers and cancellable sleeps.
///
/// Main thread only. Timer callbacks run on the main thread; a sleep resumes its coroutine
/// from the timer callback.
class Clock {
public:
    using Duration = std::chrono::nanoseconds;

    virtual ~Clock() = default;

    /// The wall-clock time, in UTC.
    virtual QDateTime now() const = 0;

    /// Time since an arbitrary origin that counts through suspend (CLOCK_BOOTTIME).
    virtual Duration continuousNow() const = 0;

    /// The user's local time zone as of now.
    virtual QTimeZone timeZone() const = 0;

    /// Wall clock set and time zone changes.
    ClockChanges& changes() { return m_changes; }

    /// Calls `callback` once `delay` of continuous time has passed (repeatedly when `repeating`,
    /// every `delay`). A delay of zero or less fires on the next turn of the clock.
    [[nodiscard]] ClockTimer startTimer(Duration delay, std::function<void()> callback,
                                        bool repeating = false);

    /// Suspends for `delay` of continuous time. Throws CancellationError when `token` fires
    /// first; a token that has already fired throws at once.
    QCoro::Task<void> sleep(Duration delay, CancellationToken token = {});

protected:
    friend class ClockTimer;

    /// Schedules `callback` at continuous time `deadline`; ids are never 0 and never reused.
    virtual quint64 schedule(Duration deadline, Duration interval, std::function<void()> callback) = 0;
    virtual void cancel(quint64 id) = 0;
    virtual bool isScheduled(quint64 id) const = 0;

private:
    ClockChanges m_changes;
};

} // namespace mivo
