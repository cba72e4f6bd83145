#include "ui/controls/rule_node_editor_popover.h"

#include "platform/compositing_manager.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/app_palette.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

namespace mivo {

RuleNodeEditorPopoverModifier::RuleNodeEditorPopoverModifier(QWidget& anchor, Qt::Edge arrowEdge,
                                                             QWidget* content)
    : QFrame(&anchor, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
    , m_anchor(&anchor)
    , m_preferredEdge(arrowEdge)
    , m_arrowEdge(arrowEdge)
    , m_content(content)
    , m_generation(UiEnvironment::of(&anchor).ruleNodeEditorDismissalGeneration())
    , m_composited(compositingManagerRunning()) {
    setAttribute(Qt::WA_TranslucentBackground, m_composited);
    setAttribute(Qt::WA_NoSystemBackground, m_composited);
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    applyMargins();
    if (content) {
        layout->addWidget(content);
    }
}

void RuleNodeEditorPopoverModifier::applyMargins() {
    const int arrow = int(arrowHeight);
    layout()->setContentsMargins(padding + (m_arrowEdge == Qt::LeftEdge ? arrow : 0),
                                 padding + (m_arrowEdge == Qt::TopEdge ? arrow : 0),
                                 padding + (m_arrowEdge == Qt::RightEdge ? arrow : 0),
                                 padding + (m_arrowEdge == Qt::BottomEdge ? arrow : 0));
}

void RuleNodeEditorPopoverModifier::setPresented(bool presented) {
    if (presented == m_presented) {
        return;
    }
    if (presented) {
        m_presented = true;
        adjustSize();
        if (m_anchor) {
            const QScreen* screen = m_anchor->screen();
            const QWidget* window = m_anchor->window();
            const Qt::Edge edge =
                facingEdge(QRect(m_anchor->mapToGlobal(QPoint(0, 0)), m_anchor->size()), size(),
                           m_preferredEdge, screen ? screen->availableGeometry() : QRect(),
                           window ? QRect(window->mapToGlobal(QPoint(0, 0)), window->size()) : QRect());
            if (edge != m_arrowEdge) {
                m_arrowEdge = edge;
                applyMargins();
                adjustSize();
            }
        }
        move(presentationOrigin());
        show();
        emit presentedChanged(true);
    } else {
        hide();
        announce(false);
    }
}

void RuleNodeEditorPopoverModifier::announce(bool presented) {
    if (m_presented != presented) {
        m_presented = presented;
        emit presentedChanged(presented);
    }
}

QPoint RuleNodeEditorPopoverModifier::presentationOrigin() const {
    if (!m_anchor) {
        return pos();
    }
    const QRect anchorRect(m_anchor->mapToGlobal(QPoint(0, 0)), m_anchor->size());
    const QSize size = sizeHint().expandedTo(this->size());
    QPoint origin;
    switch (m_arrowEdge) {
    case Qt::TopEdge:
        origin = QPoint(anchorRect.center().x() - size.width() / 2, anchorRect.bottom() + 1);
        break;
    case Qt::BottomEdge:
        origin = QPoint(anchorRect.center().x() - size.width() / 2, anchorRect.top() - size.height());
        break;
    case Qt::LeftEdge:
        origin = QPoint(anchorRect.right() + 1, anchorRect.center().y() - size.height() / 2);
        break;
    case Qt::RightEdge:
        origin = QPoint(anchorRect.left() - size.width(), anchorRect.center().y() - size.height() / 2);
        break;
    }
    const QScreen* screen = m_anchor->screen();
    const QWidget* window = m_anchor->window();
    return keptInside(origin, size, m_arrowEdge, screen ? screen->availableGeometry() : QRect(),
                      window ? QRect(window->mapToGlobal(QPoint(0, 0)), window->size()) : QRect());
}

namespace {

/// One axis of the area a popover is kept in: the window's part of the screen where the popover
/// fits in it, else the screen (a popover wider than its window may still not leave the screen).
std::pair<int, int> keptRange(int windowStart, int windowEnd, int screenStart, int screenEnd, bool hasWindow,
                              bool hasScreen, int length) {
    if (hasWindow) {
        const int start = hasScreen ? std::max(windowStart, screenStart) : windowStart;
        const int end = hasScreen ? std::min(windowEnd, screenEnd) : windowEnd;
        if (end - start >= length || !hasScreen) {
            return {start, end};
        }
    }
    return {screenStart, screenEnd};
}

struct KeptArea {
    std::pair<int, int> x;
    std::pair<int, int> y;
    bool valid = false;
};

KeptArea keptArea(QSize size, QRect screen, QRect window) {
    if (!screen.isValid() && !window.isValid()) {
        return {};
    }
    return {keptRange(window.left(), window.right() + 1, screen.left(), screen.right() + 1, window.isValid(),
                      screen.isValid(), size.width()),
            keptRange(window.top(), window.bottom() + 1, screen.top(), screen.bottom() + 1, window.isValid(),
                      screen.isValid(), size.height()),
            true};
}

} // namespace

QPoint RuleNodeEditorPopoverModifier::keptInside(QPoint origin, QSize size, Qt::Edge, QRect screen,
                                                 QRect window) {
    const KeptArea area = keptArea(size, screen, window);
    if (!area.valid) {
        return origin;
    }
    origin.setX(std::clamp(origin.x(), area.x.first, std::max(area.x.first, area.x.second - size.width())));
    origin.setY(std::clamp(origin.y(), area.y.first, std::max(area.y.first, area.y.second - size.height())));
    return origin;
}

Qt::Edge RuleNodeEditorPopoverModifier::facingEdge(QRect anchor, QSize size, Qt::Edge preferred, QRect screen,
                                                   QRect window) {
    const KeptArea area = keptArea(size, screen, window);
    if (!area.valid) {
        return preferred;
    }
    // Room before and after the anchor along the axis the arrow points on.
    const bool vertical = preferred == Qt::TopEdge || preferred == Qt::BottomEdge;
    const std::pair<int, int> range = vertical ? area.y : area.x;
    const int before = (vertical ? anchor.top() : anchor.left()) - range.first;
    const int after = range.second - (vertical ? anchor.bottom() + 1 : anchor.right() + 1);
    const int length = vertical ? size.height() : size.width();
    // Top and left edges face an anchor that lies before the popover.
    const bool opensAfter = preferred == Qt::TopEdge || preferred == Qt::LeftEdge;
    const int room = opensAfter ? after : before;
    const int otherRoom = opensAfter ? before : after;
    if (room >= length || otherRoom < length) {
        return preferred;
    }
    switch (preferred) {
    case Qt::TopEdge:
        return Qt::BottomEdge;
    case Qt::BottomEdge:
        return Qt::TopEdge;
    case Qt::LeftEdge:
        return Qt::RightEdge;
    case Qt::RightEdge:
        return Qt::LeftEdge;
    }
    return preferred;
}

QPainterPath RuleNodeEditorPopoverModifier::outline() const {
    QRectF bubble = QRectF(rect());
    switch (m_arrowEdge) {
    case Qt::TopEdge:
        bubble.setTop(arrowHeight);
        break;
    case Qt::BottomEdge:
        bubble.setBottom(bubble.bottom() - arrowHeight);
        break;
    case Qt::LeftEdge:
        bubble.setLeft(arrowHeight);
        break;
    case Qt::RightEdge:
        bubble.setRight(bubble.right() - arrowHeight);
        break;
    }
    QPainterPath path;
    path.addRoundedRect(bubble, cornerRadius, cornerRadius);
    // The arrow points at the anchor's middle, which may lie off the bubble's middle when the
    // popover was pushed back onto the screen.
    QPointF tip;
    if (m_anchor) {
        tip =
            mapFromGlobal(m_anchor->mapToGlobal(QPointF(m_anchor->width() / 2.0, m_anchor->height() / 2.0)));
    }
    const qreal half = arrowWidth / 2;
    QPolygonF arrow;
    if (m_arrowEdge == Qt::TopEdge || m_arrowEdge == Qt::BottomEdge) {
        const qreal x =
            std::clamp(tip.x(), bubble.left() + cornerRadius + half, bubble.right() - cornerRadius - half);
        const qreal base = m_arrowEdge == Qt::TopEdge ? bubble.top() + 0.5 : bubble.bottom() - 0.5;
        const qreal point = m_arrowEdge == Qt::TopEdge ? 0 : height();
        arrow << QPointF(x - half, base) << QPointF(x, point) << QPointF(x + half, base);
    } else {
        const qreal y =
            std::clamp(tip.y(), bubble.top() + cornerRadius + half, bubble.bottom() - cornerRadius - half);
        const qreal base = m_arrowEdge == Qt::LeftEdge ? bubble.left() + 0.5 : bubble.right() - 0.5;
        const qreal point = m_arrowEdge == Qt::LeftEdge ? 0 : width();
        arrow << QPointF(base, y - half) << QPointF(point, y) << QPointF(base, y + half);
    }
    QPainterPath arrowPath;
    arrowPath.addPolygon(arrow);
    arrowPath.closeSubpath();
    return path.united(arrowPath);
}

void RuleNodeEditorPopoverModifier::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette palette = appPaletteOf(this);
    QColor fill = palette.inspectorBackground;
    fill.setAlphaF(m_composited ? 0.97 : 1.0);
    painter.setPen(QPen(palette.border, 1));
    painter.setBrush(fill);
    painter.drawPath(outline());
}

void RuleNodeEditorPopoverModifier::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    if (!m_composited) {
        setMask(QRegion(outline().toFillPolygon().toPolygon()));
    }
}

void RuleNodeEditorPopoverModifier::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    announce(false);
}

bool RuleNodeEditorPopoverModifier::event(QEvent* event) {
    if (event->type() == UiEnvironment::changeEventType()) {
        const int generation = UiEnvironment::of(this).ruleNodeEditorDismissalGeneration();
        if (generation != m_generation) {
            m_generation = generation;
            setPresented(false);
        }
        update();
    }
    return QFrame::event(event);
}

} // namespace mivo
