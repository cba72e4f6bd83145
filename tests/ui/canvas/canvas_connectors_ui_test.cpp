#include "canvas_test_support.h"
#include "ui/canvas/rule_flow_connectors.h"

#include <QGraphicsScene>
#include <QImage>
#include <QPainter>

namespace mivo::test {
namespace {

namespace C = RuleFlowConnectors;
using Drawing = RuleFlowConnectorDrawing;

QLineF ends(const Drawing::Operation& operation) {
    const QPainterPath& path = operation.path;
    return {QPointF(path.elementAt(0)), QPointF(path.elementAt(path.elementCount() - 1))};
}

QList<QRectF> heads(const Drawing& drawing) {
    QList<QRectF> result;
    for (const auto& operation : drawing.operations) {
        if (operation.fill) {
            result.append(operation.path.boundingRect());
        }
    }
    return result;
}

TEST(CanvasConnectors, TwoTriggersMergeIntoOneStem) {
    const Drawing merge = C::triggerMerge(2);
    EXPECT_EQ(merge.frame, QSizeF(616, 22));
    ASSERT_EQ(merge.operations.size(), 4);
    EXPECT_EQ(ends(merge.operations[0]), QLineF(130, 0, 130, 11));
    EXPECT_EQ(ends(merge.operations[1]), QLineF(486, 0, 486, 11));
    EXPECT_EQ(ends(merge.operations[2]), QLineF(130, 11, 486, 11));
    EXPECT_EQ(ends(merge.operations[3]), QLineF(308, 11, 308, 22));

    const Drawing single = C::triggerMerge(1);
    EXPECT_EQ(single.frame, QSizeF(260, 0));
    EXPECT_TRUE(single.operations.isEmpty());
    EXPECT_EQ(C::triggerMergeX(0), 130);
}

TEST(CanvasConnectors, BranchDropsEndAboveArrowsUnlessTheChildrenDrawThem) {
    // Children 8 apart round their bus corners with half that distance.
    const Drawing close = C::branch({100, 108}, 300, 104, false, false);
    EXPECT_EQ(close.frame, QSizeF(300, 44));
    ASSERT_EQ(close.operations.size(), 5);
    EXPECT_EQ(ends(close.operations[0]), QLineF(104, 0, 104, 22));
    EXPECT_EQ(QPointF(close.operations[1].path.elementAt(1)), QPointF(100, 26));
    EXPECT_EQ(ends(close.operations[1]), QLineF(100, 37, 108, 37));
    EXPECT_EQ(ends(close.operations[2]), QLineF(108, 22, 108, 37));
    EXPECT_EQ(heads(close), (QList<QRectF>{{96.5, 37, 7, 7}, {104.5, 37, 7, 7}}));

    const Drawing deferred = C::branch({100, 108}, 300, 104, true, true);
    EXPECT_EQ(ends(deferred.operations[0]), QLineF(104, 0, 104, 33));
    EXPECT_EQ(ends(deferred.operations[2]), QLineF(108, 33, 108, 44));
    EXPECT_TRUE(heads(deferred).isEmpty());

    // One child under its parent: trunk and drop meet in one straight line.
    const Drawing one = C::branch({leafAction()}, 130, false, false);
    ASSERT_EQ(one.operations.size(), 3);
    EXPECT_EQ(ends(one.operations[0]), QLineF(130, 0, 130, 22));
    EXPECT_EQ(ends(one.operations[1]), QLineF(130, 22, 130, 37));
    EXPECT_TRUE(C::branch(QList<qreal>{}, 260, 130, false, false).operations.isEmpty());
}

TEST(CanvasConnectors, LinesAndArrowHeads) {
    EXPECT_EQ(C::line(-5, RuleFlowConnectorLineAxis::vertical).frame, QSizeF(24, 0));
    const Drawing horizontal = C::line(40, RuleFlowConnectorLineAxis::horizontal);
    EXPECT_EQ(horizontal.frame, QSizeF(40, 24));
    EXPECT_EQ(ends(horizontal.operations[0]), QLineF(0, 12, 40, 12));
    EXPECT_EQ(heads(C::arrow()), QList<QRectF>{QRectF(0, 0, 7, 7)});
}

TEST(CanvasConnectors, ItemsDrawTheirLinesAndTakeNoClicks) {
    QColor color(Qt::black);
    color.setAlphaF(0.5);
    RuleFlowConnectorItem item(C::triggerMerge(2), color);
    EXPECT_EQ(item.acceptedMouseButtons(), Qt::NoButton);
    QImage image(616, 22, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    item.paint(&painter, nullptr, nullptr);
    painter.end();
    EXPECT_GT(qAlpha(image.pixel(308, 16)), 0);
    EXPECT_EQ(qAlpha(image.pixel(200, 16)), 0);
    EXPECT_GT(qAlpha(image.pixel(200, 11)), 0);
}

} // namespace
} // namespace mivo::test
