#include "ui/canvas/rule_flow_node_pieces.h"

#include "ui/canvas/rule_flow_styles.h"
#include "widgets/controls/automation_incomplete_indicator.h"
#include "widgets/theme/symbols.h"
#include "widgets/theme/system_font.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace mivo {

QString RuleFlowNodeWarningBadge::fallbackTitle(RuleNodeKind kind) {
    switch (kind) {
    case RuleNodeKind::trigger:
        return QStringLiteral("When");
    case RuleNodeKind::condition:
        return QStringLiteral("If");
    case RuleNodeKind::action:
        break;
    }
    return QStringLiteral("Do");
}

QString RuleFlowNodeWarningBadge::tooltipText(const QString& title, const QString& fallbackTitle,
                                              const QString& message) {
    for (const QString& raw : {title, fallbackTitle}) {
        const QString candidate = raw.trimmed();
        if (candidate.isEmpty()) {
            continue;
        }
        if (message == candidate) {
            return QString();
        }
        if (message.startsWith(candidate + QLatin1Char(' '))) {
            return message.mid(candidate.size() + 1);
        }
    }
    return message;
}

void RuleFlowNodeWarningBadge::paint(QPainter& painter, QPointF topLeft, const AppPalette& palette) {
    const AutomationIncompleteIndicatorConfiguration ring =
        AutomationIncompleteIndicatorConfiguration::wontRunMark(1);
    const qreal inset = (size - ring.size) / 2;
    paintAutomationIncompleteIndicator(painter, topLeft + QPointF(inset, inset), ring,
                                       palette.incompleteForeground);
}

RuleFlowNodeWarningBadgeItem::RuleFlowNodeWarningBadgeItem(RuleFlowTooltipRequest tooltip,
                                                           QGraphicsItem* parent)
    : QGraphicsItem(parent)
    , m_tooltip(std::move(tooltip)) {
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::NoButton);
}

void RuleFlowNodeWarningBadgeItem::setTooltipText(const QString& text) {
    if (text == m_text) {
        return;
    }
    m_text = text;
    if (m_isHovering && m_tooltip) {
        m_tooltip(*this, tooltipConfiguration());
    }
}

InstantTooltipConfiguration RuleFlowNodeWarningBadgeItem::tooltipConfiguration() const {
    InstantTooltipConfiguration configuration;
    configuration.content.text = m_text;
    configuration.placement = InstantTooltipPlacement::Top;
    configuration.isEnabled = true;
    configuration.activationFrames = QList<QRectF>{boundingRect()};
    return configuration;
}

QRectF RuleFlowNodeWarningBadgeItem::boundingRect() const {
    return QRectF(0, 0, RuleFlowNodeWarningBadge::size, RuleFlowNodeWarningBadge::size);
}

void RuleFlowNodeWarningBadgeItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    RuleFlowNodeWarningBadge::paint(*painter, QPointF(0, 0), appPaletteOf(RuleFlowStyles::viewOf(*this)));
}

void RuleFlowNodeWarningBadgeItem::hoverEnterEvent(QGraphicsSceneHoverEvent*) { setHovering(true); }

void RuleFlowNodeWarningBadgeItem::hoverLeaveEvent(QGraphicsSceneHoverEvent*) { setHovering(false); }

QVariant RuleFlowNodeWarningBadgeItem::itemChange(GraphicsItemChange change, const QVariant& value) {
    // A hidden badge (the node became valid under the pointer) gets no hover leave of its own.
    if (change == ItemVisibleHasChanged && !value.toBool()) {
        setHovering(false);
    }
    return QGraphicsItem::itemChange(change, value);
}

void RuleFlowNodeWarningBadgeItem::setHovering(bool hovering) {
    if (hovering == m_isHovering) {
        return;
    }
    m_isHovering = hovering;
    if (m_tooltip) {
        m_tooltip(*this, hovering ? std::optional(tooltipConfiguration()) : std::nullopt);
    }
}

qreal RuleFlowAddControlLabel::textWidth(const QString& title) {
    return std::ceil(QFontMetricsF(systemFont(13)).horizontalAdvance(title)) + 4;
}

qreal RuleFlowAddControlLabel::width() const {
    const qreal indicator = showsMenuIndicator ? contentSpacing + chevronWidth : 0;
    return contentSpacing + glyphSide + measuredTextWidth.value_or(textWidth(title)) + indicator;
}

QColor RuleFlowAddControlLabel::labelColor(bool hovering, const AppPalette& palette) const {
    QColor color;
    if (usesPlainPlus) {
        if (hovering) {
            return palette.buttons.flowAddNodeHoverForeground;
        }
        color = palette.activeForeground;
        color.setAlphaF(color.alphaF() * 0.66);
        return color;
    }
    color = palette.secondaryText;
    color.setAlphaF(color.alphaF() * 0.85);
    return color;
}

void RuleFlowAddControlLabel::paint(QPainter& painter, QPointF topLeft, bool hovering,
                                    const AppPalette& palette) const {
    const bool lit = isHighlighted || (usesPlainPlus && hovering);
    paintRuleFlowPlusGlyph(painter, topLeft, lit, usesPlainPlus, palette);
    const QColor color = labelColor(hovering, palette);
    const qreal textLeft = topLeft.x() + glyphSide + contentSpacing;
    const qreal t = measuredTextWidth.value_or(textWidth(title));
    painter.save();
    painter.setFont(systemFont(13));
    painter.setPen(color);
    painter.drawText(QRectF(textLeft, topLeft.y(), t, height), Qt::AlignLeft | Qt::AlignVCenter, title);
    painter.restore();
    if (showsMenuIndicator) {
        // The chevron sits 8 points closer to the title and 1 lower than its own frame.
        const QRectF frame(textLeft + t + contentSpacing - 8, topLeft.y() + 1, chevronWidth, height);
        const qreal side = 8;
        paintSymbol(painter, QRectF(frame.center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
                    u"chevron.down", color);
    }
}

void paintRuleFlowPlusGlyph(QPainter& painter, QPointF topLeft, bool lit, bool plain,
                            const AppPalette& palette) {
    const QRectF frame(topLeft, QSizeF(24, 24));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor symbol;
    if (plain) {
        symbol = lit ? palette.buttons.flowAddNodeHoverForeground : palette.activeForeground;
        if (!lit) {
            symbol.setAlphaF(symbol.alphaF() * 0.66);
        }
        // The symbol stands on the canvas colour so the connector line does not run through it.
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.canvasBackground);
        painter.drawRect(frame.adjusted(5.5, 5.5, -5.5, -5.5));
    } else {
        QColor disc = palette.activeForeground;
        disc.setAlphaF(disc.alphaF() * 0.1);
        painter.setPen(Qt::NoPen);
        painter.setBrush(lit ? disc : palette.controlBackground);
        painter.drawEllipse(frame);
        symbol = lit ? palette.activeForeground : palette.secondaryText;
        if (lit) {
            symbol.setAlphaF(symbol.alphaF() * 0.72);
        }
        QColor ring = lit ? palette.activeForeground : palette.border;
        if (lit) {
            ring.setAlphaF(ring.alphaF() * 0.28);
        }
        painter.setPen(QPen(ring, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(frame.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    const qreal side = 11;
    paintSymbol(painter, QRectF(frame.center() - QPointF(side / 2, side / 2), QSizeF(side, side)), u"plus",
                symbol);
    painter.restore();
}

QColor RuleFlowNodeSurface::kindFill(RuleNodeKind kind, const AppPalette& palette) {
    switch (kind) {
    case RuleNodeKind::trigger:
        return palette.triggerBackground;
    case RuleNodeKind::condition:
        return palette.conditionBackground;
    case RuleNodeKind::action:
        break;
    }
    return palette.actionBackground;
}

QColor RuleFlowNodeSurface::kindBorder(RuleNodeKind kind, const AppPalette& palette) {
    switch (kind) {
    case RuleNodeKind::trigger:
        return palette.triggerBorder;
    case RuleNodeKind::condition:
        return palette.conditionBorder;
    case RuleNodeKind::action:
        break;
    }
    return palette.actionBorder;
}

RuleFlowNodeSurface RuleFlowNodeSurface::make(RuleNodeKind kind, bool isSelected, bool isHovering,
                                              bool isUnreached, const AppPalette& palette) {
    const bool hovered = isHovering && !isSelected;
    const auto& flow = palette.flowNode;
    RuleFlowNodeSurface surface;
    if (isUnreached) {
        surface.fill = palette.controlBackground;
    } else if (hovered) {
        surface.fill = flow.hoverBackground.value_or(kindFill(kind, palette));
    } else {
        surface.fill = kindFill(kind, palette);
    }
    if (hovered) {
        surface.overlay = flow.hoverOverlay;
    }
    if (!isUnreached) {
        if (isSelected) {
            surface.border = palette.selectionBorder;
            surface.borderWidth = palette.selectionBorderWidth;
        } else if (hovered) {
            surface.border = flow.hoverBorder.value_or(kindBorder(kind, palette));
        } else {
            surface.border = kindBorder(kind, palette);
        }
    }
    surface.shadow = hovered ? flow.hoverShadow : flow.defaultShadow;
    return surface;
}

QColor ruleFlowGreyed(const QColor& color) {
    const int grey = qGray(color.rgb());
    QColor result(grey, grey, grey);
    result.setAlphaF(color.alphaF());
    return result;
}

} // namespace mivo
