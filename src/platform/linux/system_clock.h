#pragma once

#include "platform/clock.h"
#include "platform/timer_queue.h"

class QSocketNotifier;

namespace mivo {

/// The real clock. Timers run on one timerfd on CLOCK_BOOTTIME, so a sleep that spans a
/// suspend ends on time by the continuous clock (a 60 s sleep across a 50 s suspend ends
/// 10 s after resume), which QTimer's monotonic clock would not do.
class SystemClock final : public Clock {
public:
    SystemClock();
    ~SystemClock() override;

    QDateTime now() const override;
    Duration continuousNow() const override;

protected:
    quint64 schedule(Duration deadline, Duration interval, std::function<void()> callback) override;
    void cancel(quint64 id) override;
    bool isScheduled(quint64 id) const override { return m_timers.contains(id); }

private:
    void onReadable();
    void rearm();

    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
    TimerQueue m_timers;
    bool m_firing = false;
};

} // namespace mivo
