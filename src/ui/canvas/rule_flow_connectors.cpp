#include "ui/canvas/rule_flow_connectors.h"

#include "ui/canvas/rule_flow_layout_metrics.h"

#include <QPainter>
#include <algorithm>

namespace mivo {

namespace RuleFlowConnectors {

namespace {

constexpr qreal kStrip = 24;
constexpr qreal kBandHeight = 44;
constexpr qreal kArrowSize = 7;
constexpr qreal kArrowTop = kBandHeight - kArrowSize;
constexpr qreal kTriggerPitch = 356;
constexpr qreal kTriggerGap = 96;
constexpr qreal kMergeHeight = 22;

QPainterPath segment(QPointF from, QPointF to) {
    QPainterPath path(from);
    path.lineTo(to);
    return path;
}

QPainterPath head(qreal x, qreal top) {
    QPainterPath path(QPointF(x - kArrowSize / 2, top));
    path.lineTo(x + kArrowSize / 2, top);
    path.lineTo(x, top + kArrowSize);
    path.closeSubpath();
    path.setFillRule(Qt::WindingFill);
    return path;
}

} // namespace

RuleFlowConnectorDrawing line(qreal length, RuleFlowConnectorLineAxis axis) {
    const qreal extent = std::max(0.0, length);
    RuleFlowConnectorDrawing drawing;
    if (axis == RuleFlowConnectorLineAxis::vertical) {
        drawing.frame = {kStrip, extent};
        drawing.operations.append({segment({kStrip / 2, 0}, {kStrip / 2, length}), false});
    } else {
        drawing.frame = {extent, kStrip};
        drawing.operations.append({segment({0, kStrip / 2}, {length, kStrip / 2}), false});
    }
    return drawing;
}

RuleFlowConnectorDrawing arrow() { return {{kArrowSize, kArrowSize}, {{head(kArrowSize / 2, 0), true}}}; }

RuleFlowConnectorDrawing branch(const QList<qreal>& centres, qreal rowWidth, qreal sourceX,
                                bool showsConditionBranchAddControl, bool defersChildArrows) {
    RuleFlowConnectorDrawing drawing;
    drawing.frame = {rowWidth, kBandHeight};
    if (centres.isEmpty()) {
        return drawing;
    }
    const qreal busY = showsConditionBranchAddControl ? 33 : 22;
    const qreal endY = defersChildArrows ? kBandHeight : std::max(kArrowTop, busY);
    const qreal first = centres.first();
    const qreal last = centres.last();
    drawing.operations.append({segment({sourceX, 0}, {sourceX, busY}), false});
    if (centres.size() >= 2) {
        const qreal r = std::min({endY - busY, (last - first) / 2, 6.0});
        QPainterPath bus(QPointF(first, endY));
        bus.lineTo(first, busY + r);
        bus.quadTo(QPointF(first, busY), QPointF(first + r, busY));
        bus.lineTo(last - r, busY);
        bus.quadTo(QPointF(last, busY), QPointF(last, busY + r));
        bus.lineTo(last, endY);
        drawing.operations.append({bus, false});
        for (qsizetype i = 1; i < centres.size(); ++i) {
            drawing.operations.append({segment({centres[i], busY}, {centres[i], endY}), false});
        }
    } else {
        drawing.operations.append({segment({first, busY}, {first, endY}), false});
    }
    if (!defersChildArrows) {
        for (qreal x : centres) {
            drawing.operations.append({head(x, kArrowTop), true});
        }
    }
    return drawing;
}

RuleFlowConnectorDrawing branch(const std::vector<RuleNode>& items, qreal sourceX,
                                bool showsConditionBranchAddControl, bool defersChildArrows) {
    return branch(RuleFlowLayoutMetrics::childCentres(items, 1), RuleFlowLayoutMetrics::rowWidth(items, 1),
                  sourceX, showsConditionBranchAddControl, defersChildArrows);
}

QList<qreal> triggerCentres(int triggerCount) {
    QList<qreal> centres;
    for (int i = 0; i < triggerCount; ++i) {
        centres.append(RuleFlowLayoutMetrics::nodeWidth / 2 + kTriggerPitch * i);
    }
    return centres;
}

qreal triggerMergeX(int triggerCount) {
    const QList<qreal> centres = triggerCentres(triggerCount);
    return centres.isEmpty() ? RuleFlowLayoutMetrics::nodeWidth / 2 : (centres.first() + centres.last()) / 2;
}

qreal triggerRowWidth(int triggerCount) {
    return RuleFlowLayoutMetrics::nodeWidth * triggerCount + kTriggerGap * std::max(triggerCount - 1, 0);
}

RuleFlowConnectorDrawing triggerMerge(int triggerCount) {
    RuleFlowConnectorDrawing drawing;
    drawing.frame = {triggerRowWidth(triggerCount), triggerCount >= 2 ? kMergeHeight : 0};
    if (triggerCount < 2) {
        return drawing;
    }
    const QList<qreal> centres = triggerCentres(triggerCount);
    const qreal barY = kMergeHeight / 2;
    for (qreal c : centres) {
        drawing.operations.append({segment({c, 0}, {c, barY}), false});
    }
    drawing.operations.append({segment({centres.first(), barY}, {centres.last(), barY}), false});
    const qreal merge = triggerMergeX(triggerCount);
    drawing.operations.append({segment({merge, barY}, {merge, kMergeHeight}), false});
    return drawing;
}

void paint(QPainter& painter, const RuleFlowConnectorDrawing& drawing, const QColor& color) {
    QColor strokeColor = color;
    strokeColor.setAlphaF(std::min<float>(1.0f, color.alphaF() * 1.35f));
    QPen pen(strokeColor, 0.9, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const RuleFlowConnectorDrawing::Operation& operation : drawing.operations) {
        if (operation.fill) {
            painter.fillPath(operation.path, color);
        } else {
            painter.strokePath(operation.path, pen);
        }
    }
    painter.restore();
}

} // namespace RuleFlowConnectors

RuleFlowConnectorItem::RuleFlowConnectorItem(RuleFlowConnectorDrawing drawing, QColor color,
                                             QGraphicsItem* parent)
    : QGraphicsItem(parent)
    , m_drawing(std::move(drawing))
    , m_color(color) {
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
}

void RuleFlowConnectorItem::setDrawing(RuleFlowConnectorDrawing drawing) {
    prepareGeometryChange();
    m_drawing = std::move(drawing);
    update();
}

void RuleFlowConnectorItem::setColor(QColor color) {
    m_color = color;
    update();
}

QRectF RuleFlowConnectorItem::boundingRect() const {
    // Half the stroke beyond the frame, so lines on its edges are repainted whole.
    return QRectF(QPointF(0, 0), m_drawing.frame).adjusted(-1, -1, 1, 1);
}

void RuleFlowConnectorItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    RuleFlowConnectors::paint(*painter, m_drawing, m_color);
}

} // namespace mivo
