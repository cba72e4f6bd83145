#include "ui/canvas/rule_flow_glyphs.h"

#include "ui/canvas/rule_flow_layout_metrics.h"
#include "ui/canvas/rule_flow_text_metrics.h"
#include "widgets/environment/app_ui_text.h"
#include "widgets/theme/app_palette.h"
#include "widgets/theme/symbols.h"
#include "widgets/theme/system_font.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace mivo {

namespace {

qreal scaleOf(qreal zoomScale) { return RuleFlowLayoutMetrics::effectiveScale(zoomScale); }

} // namespace

QString RuleFlowConditionMatchModeTag::label() const {
    return matchMode == RuleConditionMatchMode::or_ ? QStringLiteral("OR") : QStringLiteral("AND");
}

QString RuleFlowConditionMatchModeTag::accessibleText() const {
    return appUIText(QStringLiteral("Condition logic: ")) + label();
}

QFont RuleFlowConditionMatchModeTag::font() const { return systemFont(10 * scaleOf(zoomScale)); }

QSizeF RuleFlowConditionMatchModeTag::size() const {
    const qreal s = scaleOf(zoomScale);
    return {QFontMetricsF(font()).horizontalAdvance(label()) + 8 * s, 15 * s};
}

void RuleFlowConditionMatchModeTag::paint(QPainter& painter, QPointF topLeft,
                                          const AppPalette& palette) const {
    const qreal s = scaleOf(zoomScale);
    const QRectF frame(topLeft, size());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.conditionMatchModeTagBackground);
    painter.drawRoundedRect(frame, 4 * s, 4 * s);
    painter.setFont(font());
    painter.setPen(palette.conditionMatchModeTagForeground);
    // Moved down a little for the optical centre; the offset moves the drawing, not the frame.
    painter.drawText(frame.translated(0, 0.47 * s), Qt::AlignCenter, label());
    painter.restore();
}

QString RuleNodeKindIcon::symbolName() const {
    switch (kind) {
    case RuleNodeKind::trigger:
        return QStringLiteral("bolt.fill");
    case RuleNodeKind::condition:
        return QStringLiteral("arrow.triangle.branch");
    case RuleNodeKind::action:
        return QStringLiteral("arrow.up.right");
    }
    Q_UNREACHABLE();
}

QColor RuleNodeKindIcon::color(const AppPalette& palette) const {
    switch (kind) {
    case RuleNodeKind::trigger:
        return palette.triggerForeground;
    case RuleNodeKind::condition:
        return palette.conditionForeground;
    case RuleNodeKind::action:
        return palette.actionForeground;
    }
    Q_UNREACHABLE();
}

qreal RuleNodeKindIcon::diameter() const { return size * scaleOf(zoomScale); }
qreal RuleNodeKindIcon::symbolSize() const { return 0.5 * size * scaleOf(zoomScale); }
qreal RuleNodeKindIcon::ringWidth() const { return scaleOf(zoomScale); }

void RuleNodeKindIcon::paint(QPainter& painter, QPointF topLeft, const AppPalette& palette) const {
    const QRectF frame(topLeft, QSizeF(diameter(), diameter()));
    const QColor kindColor = color(palette);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.controlBackground);
    painter.drawEllipse(frame);
    QColor ring = kindColor;
    ring.setAlphaF(ring.alphaF() * 0.2);
    QPen pen(ring, ringWidth());
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(frame);
    const QSizeF symbol(symbolSize(), symbolSize());
    paintSymbol(painter, QRectF(frame.center() - QPointF(symbol.width(), symbol.height()) / 2, symbol),
                symbolName(), kindColor);
    painter.restore();
}

QSizeF RuleExecutionItemStatusIcon::frameSize() const {
    const qreal s = scaleOf(zoomScale);
    return {11 * s, RuleFlowTextMetrics::bodyLineHeight() * s};
}

std::optional<RuleExecutionStatusPresentation> RuleExecutionItemStatusIcon::presentation() const {
    if (!status) {
        return std::nullopt;
    }
    return RuleExecutionStatusPresentation::make(*status, RuleExecutionStatusSymbolStyle::item(nodeKind));
}

std::optional<QString> RuleExecutionItemStatusIcon::symbolName() const {
    const auto shown = presentation();
    return shown ? std::optional(mivo::symbolName(shown->key, shown->symbolStyle)) : std::nullopt;
}

QFont::Weight RuleExecutionItemStatusIcon::weight() const {
    return status == RuleExecutionItemStatus::stopped || status == RuleExecutionItemStatus::cancelled
               ? QFont::Light
               : QFont::Normal;
}

QPointF RuleExecutionItemStatusIcon::offset() const {
    QPointF offset;
    if (status) {
        switch (*status) {
        case RuleExecutionItemStatus::running:
        case RuleExecutionItemStatus::waitingUntil:
            offset = {0, 1};
            break;
        case RuleExecutionItemStatus::delaying:
            offset = {-1, 1.5};
            break;
        case RuleExecutionItemStatus::stopped:
        case RuleExecutionItemStatus::cancelled:
            offset = {-1, 0.5};
            break;
        case RuleExecutionItemStatus::succeeded:
            break;
        case RuleExecutionItemStatus::skipped:
            offset = {0, 0.5};
            break;
        case RuleExecutionItemStatus::notReached:
            offset = nodeKind == RuleNodeKind::trigger ? QPointF(0, 2) : QPointF();
            break;
        case RuleExecutionItemStatus::failed:
            offset = {1, 0};
            break;
        }
    }
    return offset * scaleOf(zoomScale);
}

qreal RuleExecutionItemStatusIcon::symbolSize() const { return 10 * scaleOf(zoomScale); }

QColor RuleExecutionItemStatusIcon::color(const AppPalette& palette) const {
    const auto shown = presentation();
    return shown && shown->key == RuleExecutionStatusKey::failed ? palette.executionFailedForeground
                                                                 : palette.bodyTextColor;
}

void RuleExecutionItemStatusIcon::paint(QPainter& painter, QPointF topLeft, const AppPalette& palette) const {
    const std::optional<QString> name = symbolName();
    if (!name) {
        return;
    }
    // The symbols are drawn from icons of one stroke weight, so the light weight of stopped
    // steps is not drawn lighter.
    const QRectF frame(topLeft, frameSize());
    const QSizeF symbol(symbolSize(), symbolSize());
    paintSymbol(painter,
                QRectF(frame.center() - QPointF(symbol.width(), symbol.height()) / 2 + offset(), symbol),
                *name, color(palette));
}

QColor RuleFlowPreviewMarker::color(bool isConfigured, qreal opacity, const AppPalette& palette) {
    QColor color = palette.primaryText;
    color.setAlphaF(color.alphaF() * (isConfigured ? 0.35 : opacity));
    return color;
}

qreal RuleFlowPreviewMarker::laneWidth() const { return nodeKind == RuleNodeKind::condition ? barWidth : 6; }

qreal RuleFlowPreviewMarker::barHeight() {
    return std::max<qreal>(0, RuleFlowTextMetrics::bodyLineHeight() - 5);
}

std::optional<QString> RuleFlowPreviewMarker::symbolName() const {
    if (nodeKind != RuleNodeKind::action) {
        return std::nullopt;
    }
    return isConfigured ? QStringLiteral("play.fill") : QStringLiteral("play");
}

QColor RuleFlowPreviewMarker::color(const AppPalette& palette) const {
    return color(isConfigured, nodeKind == RuleNodeKind::condition ? 0.18 : 0.3, palette);
}

QRectF RuleFlowPreviewMarker::frame(qreal laneLeft, qreal firstLineCenter) const {
    const qreal laneCenter = laneLeft + laneWidth() / 2;
    switch (nodeKind) {
    case RuleNodeKind::trigger:
        return QRectF(laneCenter - dotDiameter / 2, firstLineCenter - dotDiameter / 2 + 1.6, dotDiameter,
                      dotDiameter);
    case RuleNodeKind::condition:
        return QRectF(laneLeft, firstLineCenter - barHeight() / 2, barWidth, barHeight());
    case RuleNodeKind::action:
        break;
    }
    return QRectF(laneCenter - symbolSize / 2, firstLineCenter - symbolSize / 2, symbolSize, symbolSize);
}

void RuleFlowPreviewMarker::paint(QPainter& painter, qreal laneLeft, qreal firstLineCenter,
                                  const AppPalette& palette) const {
    const QRectF bounds = frame(laneLeft, firstLineCenter);
    const QColor shade = color(palette);
    if (const auto name = symbolName()) {
        paintSymbol(painter, bounds, *name, shade);
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (nodeKind == RuleNodeKind::condition) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(shade);
        painter.drawRoundedRect(bounds, barWidth / 2, barWidth / 2);
    } else if (isConfigured) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(shade);
        painter.drawEllipse(bounds);
    } else {
        painter.setPen(QPen(shade, 0.65));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(bounds);
    }
    painter.restore();
}

} // namespace mivo
