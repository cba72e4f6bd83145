#pragma once

#include <QEasingCurve>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <limits>

class QGraphicsOpacityEffect;
class QWidget;

namespace mivo {

class Clock;
class ClockAnimation;

/// Brings a widget that a layout places in and out: it slides down from above its container's
/// top edge while it fades in, and goes back up fading out, along `curve` over `duration` on
/// `clock`. Hidden only once it has gone; while its container is not shown it comes and goes
/// at once. The widget owns the transition; the clock must outlive it. Main thread.
class SlideFadeTransition final : public QObject {
    Q_OBJECT
public:
    SlideFadeTransition(QWidget& widget, Clock& clock, const QEasingCurve& curve,
                        std::chrono::milliseconds duration);

    /// Shows (true) or takes away (false) the widget; nothing when it already goes that way.
    void setPresented(bool presented);
    bool isPresented() const { return m_isPresented; }
    /// 0 gone, 1 in place, between while it moves.
    qreal progress() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply(qreal progress);

    QWidget& m_widget;
    ClockAnimation* m_animation;
    QPointer<QGraphicsOpacityEffect> m_fade;
    bool m_isPresented = false;
    bool m_isMoving = false;
    int m_restingY = 0;
    int m_placedY = std::numeric_limits<int>::min();
};

} // namespace mivo
