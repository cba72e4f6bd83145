#include "ui/canvas/rule_execution_inspection_hover_target.h"

#include <QCursor>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QPointer>

namespace mivo {

RuleExecutionInspectionHoverTarget::RuleExecutionInspectionHoverTarget(QGraphicsItem* pressTarget,
                                                                       QGraphicsItem* parent)
    : QGraphicsObject(parent)
    , m_pressTarget(pressTarget) {
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(true);
    setFlag(ItemHasNoContents);
}

RuleExecutionInspectionHoverTarget::~RuleExecutionInspectionHoverTarget() {
    m_watching = false;
    if (m_filterInstalled && m_pressTarget->scene()) {
        m_pressTarget->removeSceneEventFilter(this);
    }
}

void RuleExecutionInspectionHoverTarget::update(bool enabled, QList<QRectF> frames,
                                                std::function<void(bool)> hoverChanged,
                                                std::function<void()> click) {
    m_enabled = enabled;
    m_frames = std::move(frames);
    m_hoverChanged = std::move(hoverChanged);
    m_click = std::move(click);
    if (!enabled) {
        m_trackingClick = false;
        setHovering(false);
        watchPresses(false);
    }
    QMetaObject::invokeMethod(
        this,
        [guard = QPointer(this)] {
            if (guard) {
                guard->refreshHover();
            }
        },
        Qt::QueuedConnection);
}

void RuleExecutionInspectionHoverTarget::setSize(QSizeF size) {
    if (size != m_size) {
        prepareGeometryChange();
        m_size = size;
    }
}

QRectF RuleExecutionInspectionHoverTarget::boundingRect() const { return QRectF(QPointF(), m_size); }

bool RuleExecutionInspectionHoverTarget::contains(QPointF point) const {
    return std::any_of(m_frames.begin(), m_frames.end(), [&](const QRectF& frame) {
        return point.x() >= frame.left() && point.x() < frame.right() && point.y() >= frame.top() &&
               point.y() < frame.bottom();
    });
}

std::optional<QPointF> RuleExecutionInspectionHoverTarget::pointerPosition() const {
    if (!scene()) {
        return std::nullopt;
    }
    for (QGraphicsView* view : scene()->views()) {
        if (view->isVisible()) {
            const QPoint inViewport = view->viewport()->mapFromGlobal(QCursor::pos());
            return mapFromScene(view->mapToScene(inViewport));
        }
    }
    return std::nullopt;
}

void RuleExecutionInspectionHoverTarget::refreshHover() {
    const std::optional<QPointF> pointer = pointerPosition();
    setHovering(m_enabled && pointer && contains(*pointer));
}

void RuleExecutionInspectionHoverTarget::hoverEnterEvent(QGraphicsSceneHoverEvent* event) {
    setHovering(m_enabled && contains(event->pos()));
}

void RuleExecutionInspectionHoverTarget::hoverMoveEvent(QGraphicsSceneHoverEvent* event) {
    setHovering(m_enabled && contains(event->pos()));
}

void RuleExecutionInspectionHoverTarget::hoverLeaveEvent(QGraphicsSceneHoverEvent*) { setHovering(false); }

void RuleExecutionInspectionHoverTarget::setHovering(bool hovering) {
    if (hovering == m_hovering) {
        return;
    }
    m_hovering = hovering;
    if (!hovering && !m_trackingClick) {
        watchPresses(false);
    } else if (hovering) {
        watchPresses(true);
    }
    if (m_hoverChanged) {
        m_hoverChanged(hovering);
    }
}

void RuleExecutionInspectionHoverTarget::watchPresses(bool watch) {
    if (!m_pressTarget) {
        return;
    }
    if (watch && (!scene() || m_pressTarget->scene() != scene())) {
        return;
    }
    m_watching = watch;
    if (watch || !m_filtering) {
        syncFilter();
        return;
    }
    // The scene is walking its filters of the card: leave the list alone until it is done.
    QMetaObject::invokeMethod(
        this,
        [guard = QPointer(this)] {
            if (guard) {
                guard->syncFilter();
            }
        },
        Qt::QueuedConnection);
}

void RuleExecutionInspectionHoverTarget::syncFilter() {
    if (m_watching && !m_filterInstalled) {
        m_pressTarget->installSceneEventFilter(this);
    } else if (!m_watching && m_filterInstalled) {
        m_pressTarget->removeSceneEventFilter(this);
    }
    m_filterInstalled = m_watching;
}

bool RuleExecutionInspectionHoverTarget::sceneEventFilter(QGraphicsItem*, QEvent* event) {
    if (!m_enabled) {
        return false;
    }
    const QEvent::Type type = event->type();
    if (type != QEvent::GraphicsSceneMousePress && type != QEvent::GraphicsSceneMouseMove &&
        type != QEvent::GraphicsSceneMouseRelease) {
        return false;
    }
    m_filtering = true;
    auto* mouse = static_cast<QGraphicsSceneMouseEvent*>(event);
    switch (type) {
    case QEvent::GraphicsSceneMousePress:
        if (mouse->button() == Qt::LeftButton && m_hovering) {
            m_trackingClick = true;
        }
        break;
    case QEvent::GraphicsSceneMouseMove:
        // The card holds the mouse while a button is down, so no hover events come: follow the
        // pointer here.
        setHovering(contains(mapFromScene(mouse->scenePos())));
        break;
    case QEvent::GraphicsSceneMouseRelease:
        if (mouse->button() != Qt::LeftButton || !m_trackingClick) {
            break;
        }
        m_trackingClick = false;
        if (!m_hovering) {
            watchPresses(false);
            break;
        }
        QMetaObject::invokeMethod(
            this,
            [guard = QPointer(this)] {
                if (guard && guard->m_click) {
                    guard->m_click();
                }
            },
            Qt::QueuedConnection);
        break;
    default:
        break;
    }
    m_filtering = false;
    // Never consumed: the card acts on the same events.
    return false;
}

} // namespace mivo
