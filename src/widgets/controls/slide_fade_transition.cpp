#include "widgets/controls/slide_fade_transition.h"

#include "widgets/environment/clock_animation.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QWidget>
#include <cmath>

namespace mivo {

SlideFadeTransition::SlideFadeTransition(QWidget& widget, Clock& clock, const QEasingCurve& curve,
                                         std::chrono::milliseconds duration)
    : QObject(&widget)
    , m_widget(widget)
    , m_animation(
          new ClockAnimation(clock, curve, duration, widget.isVisibleTo(widget.parentWidget()) ? 1 : 0, this))
    , m_isPresented(widget.isVisibleTo(widget.parentWidget())) {
    widget.installEventFilter(this);
    connect(m_animation, &ClockAnimation::valueChanged, this, [this](qreal value) { apply(value); });
    connect(m_animation, &ClockAnimation::finished, this, [this] {
        if (!m_isPresented) {
            m_widget.hide();
        }
    });
}

qreal SlideFadeTransition::progress() const { return m_animation->value(); }

void SlideFadeTransition::setPresented(bool presented) {
    if (presented == m_isPresented) {
        return;
    }
    m_isPresented = presented;
    QWidget* container = m_widget.parentWidget();
    if (!container || !container->isVisible()) {
        m_animation->jumpTo(presented ? 1 : 0);
        apply(m_animation->value());
        m_widget.setVisible(presented);
        return;
    }
    if (presented) {
        apply(m_animation->value());
        m_widget.show();
    }
    m_animation->animateTo(presented ? 1 : 0);
}

void SlideFadeTransition::apply(qreal progress) {
    if (progress >= 1) {
        // In place: no effect left to draw through.
        if (m_fade) {
            m_widget.setGraphicsEffect(nullptr);
        }
    } else {
        if (!m_fade) {
            m_fade = new QGraphicsOpacityEffect(&m_widget);
            m_widget.setGraphicsEffect(m_fade);
        }
        m_fade->setOpacity(progress);
    }
    // From just above the container's top edge down to where the layout puts it.
    const int y = m_restingY - int(std::lround((1 - progress) * (m_restingY + m_widget.height())));
    m_placedY = y;
    m_isMoving = true;
    m_widget.move(m_widget.x(), y);
    m_isMoving = false;
}

bool SlideFadeTransition::eventFilter(QObject* watched, QEvent* event) {
    // A move to anywhere but where the slide put it is the layout's.
    if (watched == &m_widget && event->type() == QEvent::Move && !m_isMoving && m_widget.y() != m_placedY) {
        // The layout placed it: that is where it rests.
        m_restingY = m_widget.y();
        if (m_animation->value() < 1) {
            apply(m_animation->value());
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace mivo
