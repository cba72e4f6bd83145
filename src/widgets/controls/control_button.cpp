#include "widgets/controls/control_button.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainterPath>

namespace mivo {

ControlButton::ControlButton(QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_Hover);
}

bool ControlButton::hits(QPointF point) const { return QRectF(rect()).contains(point); }

bool ControlButton::roundedRectHits(QPointF point, qreal radius) const {
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    return shape.contains(point);
}

void ControlButton::hoverChanged(bool) { update(); }

void ControlButton::pressChanged(bool) { update(); }

void ControlButton::enterEvent(QEnterEvent*) {
    m_hovering = true;
    hoverChanged(true);
}

void ControlButton::leaveEvent(QEvent*) {
    m_hovering = false;
    hoverChanged(false);
}

void ControlButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !hits(event->position())) {
        event->ignore();
        return;
    }
    m_pressed = true;
    pressChanged(true);
}

void ControlButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_pressed) {
        event->ignore();
        return;
    }
    m_pressed = false;
    pressChanged(false);
    if (hits(event->position())) {
        activate();
    }
}

} // namespace mivo
