#pragma once

#include "model/document/rule_node.h"

#include <QColor>
#include <QGraphicsItem>
#include <QList>
#include <QPainterPath>
#include <QSizeF>
#include <vector>

// The thin lines and arrow heads joining the cards: a parent's trunk, the bus spreading to its
// children with a drop and an arrow per child, and the lines merging a row of trigger cards into
// one stem. Lengths are points of the canvas at scale 1. Connectors never take a mouse button,
// so what lies under them stays clickable.

namespace mivo {

enum class RuleFlowConnectorLineAxis { horizontal, vertical };

/// What a connector draws, in order: each path stroked, or filled when `fill` is set.
struct RuleFlowConnectorDrawing {
    struct Operation {
        QPainterPath path;
        bool fill = false;
    };
    QSizeF frame;
    QList<Operation> operations;
};

namespace RuleFlowConnectors {

/// A straight line along the middle of a 24-point strip; nothing along its axis for a length of
/// zero or less.
RuleFlowConnectorDrawing line(qreal length, RuleFlowConnectorLineAxis axis);
/// A 7 × 7 head pointing down, its tip the middle of its bottom edge.
RuleFlowConnectorDrawing arrow();
/// The band between a parent card and its children row, from the children's centres.
RuleFlowConnectorDrawing branch(const QList<qreal>& centres, qreal rowWidth, qreal sourceX,
                                bool showsConditionBranchAddControl, bool defersChildArrows);
RuleFlowConnectorDrawing branch(const std::vector<RuleNode>& items, qreal sourceX,
                                bool showsConditionBranchAddControl, bool defersChildArrows);
/// The lines that merge a row of `triggerCount` trigger cards into one stem; nothing below two.
RuleFlowConnectorDrawing triggerMerge(int triggerCount);
/// Centres of a trigger row's cards: 130 + 356 × i.
QList<qreal> triggerCentres(int triggerCount);
/// The middle between the first and last centre; 130 for an empty row.
qreal triggerMergeX(int triggerCount);
qreal triggerRowWidth(int triggerCount);

/// Strokes with the colour's opacity × 1.35 at 0.9 points with butt caps and miter joins, and
/// fills heads with the colour as given.
void paint(QPainter& painter, const RuleFlowConnectorDrawing& drawing, const QColor& color);

} // namespace RuleFlowConnectors

/// A connector on the canvas scene.
class RuleFlowConnectorItem final : public QGraphicsItem {
public:
    RuleFlowConnectorItem(RuleFlowConnectorDrawing drawing, QColor color, QGraphicsItem* parent = nullptr);

    void setDrawing(RuleFlowConnectorDrawing drawing);
    void setColor(QColor color);
    const RuleFlowConnectorDrawing& drawing() const { return m_drawing; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    RuleFlowConnectorDrawing m_drawing;
    QColor m_color;
};

} // namespace mivo
