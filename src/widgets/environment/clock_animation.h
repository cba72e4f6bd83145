#pragma once

#include "platform/clock.h"

#include <QEasingCurve>
#include <QObject>
#include <chrono>

namespace mivo {

/// A number that moves to a target along a curve over a duration, stepped by timers of a
/// `Clock` about 60 times a second (the last step on the end itself), so that tests move it
/// exactly with the simulated clock.
/// Every step emits `valueChanged`; the last step lands on the target and emits `finished`.
/// A new target while it runs starts from where the value stands, over the whole duration.
/// Main thread; the clock must outlive it.
class ClockAnimation final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds frameInterval{16};

    ClockAnimation(Clock& clock, QEasingCurve curve, std::chrono::milliseconds duration, qreal value = 0,
                   QObject* parent = nullptr);

    qreal value() const { return m_value; }
    /// Where the value goes, or stands when nothing runs.
    qreal target() const { return m_to; }
    bool isRunning() const { return m_timer.isActive(); }

    /// Moves towards `target`; nothing when it is already there or going there.
    void animateTo(qreal target);
    /// Sets the value at once and stops a running move (no `finished`).
    void jumpTo(qreal value);

signals:
    void valueChanged(qreal value);
    void finished();

private:
    void step();
    void scheduleStep();

    Clock& m_clock;
    QEasingCurve m_curve;
    Clock::Duration m_duration;
    qreal m_value;
    qreal m_from;
    qreal m_to;
    Clock::Duration m_start{0};
    ClockTimer m_timer;
};

} // namespace mivo
