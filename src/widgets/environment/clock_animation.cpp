#include "widgets/environment/clock_animation.h"

#include <algorithm>

namespace mivo {

ClockAnimation::ClockAnimation(Clock& clock, QEasingCurve curve, std::chrono::milliseconds duration,
                               qreal value, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_curve(std::move(curve))
    , m_duration(duration)
    , m_value(value)
    , m_from(value)
    , m_to(value) {}

void ClockAnimation::animateTo(qreal target) {
    if (target == m_to && (isRunning() || m_value == target)) {
        return;
    }
    m_from = m_value;
    m_to = target;
    if (m_duration <= Clock::Duration::zero()) {
        jumpTo(target);
        emit finished();
        return;
    }
    m_start = m_clock.continuousNow();
    scheduleStep();
}

void ClockAnimation::scheduleStep() {
    // A frame every interval, the last one on the end itself.
    const Clock::Duration left = m_start + m_duration - m_clock.continuousNow();
    m_timer = m_clock.startTimer(std::min<Clock::Duration>(frameInterval, left), [this] { step(); });
}

void ClockAnimation::jumpTo(qreal value) {
    m_timer.stop();
    m_from = value;
    m_to = value;
    if (m_value != value) {
        m_value = value;
        emit valueChanged(value);
    }
}

void ClockAnimation::step() {
    const double elapsed = double((m_clock.continuousNow() - m_start).count()) / double(m_duration.count());
    const double progress = std::clamp(elapsed, 0.0, 1.0);
    const bool done = progress >= 1.0;
    m_value = done ? m_to : m_from + (m_to - m_from) * m_curve.valueForProgress(progress);
    if (!done) {
        scheduleStep();
    }
    emit valueChanged(m_value);
    if (done) {
        emit finished();
    }
}

} // namespace mivo
