#include "ui/canvas/rule_flow_styles.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>

namespace mivo {

void RuleFlowStyles::paintGridBackground(QPainter& painter, const QRectF& rect, const AppPalette& palette) {
    painter.fillRect(rect, palette.canvasBackground);
}

QPainterPath RuleFlowStyles::nodeBackgroundPath(const QRectF& rect) {
    QPainterPath path;
    path.addRoundedRect(rect, nodeCornerRadius, nodeCornerRadius);
    return path;
}

qreal RuleFlowStyles::previewMarkerTop(qreal markerHeight, std::optional<qreal> firstLineCentre,
                                       qreal textHeight) {
    return firstLineCentre.value_or(textHeight / 2) - markerHeight / 2;
}

void RuleFlowStyles::combineNodeFrames(RuleFlowNodeFrames& combined, const RuleFlowNodeFrames& next) {
    for (auto it = next.cbegin(); it != next.cend(); ++it) {
        combined.insert(it.key(), it.value());
    }
}

const QWidget* RuleFlowStyles::viewOf(const QGraphicsItem& item) {
    const QGraphicsScene* scene = item.scene();
    const QList<QGraphicsView*> views = scene ? scene->views() : QList<QGraphicsView*>();
    return views.isEmpty() ? nullptr : views.first();
}

UiEnvironment RuleFlowStyles::environmentOf(const QGraphicsItem& item) {
    const QWidget* view = viewOf(item);
    return view ? UiEnvironment::of(view) : UiEnvironment::defaults();
}

} // namespace mivo
