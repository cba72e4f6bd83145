#include "ui/sidebar/sidebar_row_painter.h"

#include "ui/sidebar/sidebar_rename_field.h"
#include "widgets/controls/elided_line.h"
#include "widgets/theme/symbols.h"
#include "widgets/theme/system_font.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <functional>

namespace mivo {
namespace {

using Metrics = AutomationsSidebarMetrics;

QRectF contentRect(const QRectF& rowRect, const QMarginsF& insets) { return rowRect.marginsRemoved(insets); }

void drawElidedLine(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
                    const QColor& color) {
    painter.setFont(font);
    painter.setPen(color);
    const QFontMetricsF metrics(font);
    painter.drawText(rect, Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine,
                     elidedLine(metrics, text, rect.width()));
}

void fillRounded(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, color);
}

} // namespace

SidebarRowLayout SidebarRowLayout::make(const SidebarRow& row, QRectF rowRect) {
    SidebarRowLayout layout;
    if (row.kind == SidebarRow::Kind::rule) {
        const QRectF content = contentRect(rowRect, row.contentInsets);
        qreal titleRight = content.right();
        if (row.invalidMessage && !row.isRenaming) {
            layout.indicatorFrame =
                QRectF(content.right() - indicatorWidth, content.center().y() - indicatorHeight / 2,
                       indicatorWidth, indicatorHeight);
            titleRight -= indicatorWidth + spacing;
        }
        layout.title =
            QRectF(content.left(), content.top(), qMax(0.0, titleRight - content.left()), content.height());
        return layout;
    }
    QRectF content = contentRect(rowRect, row.contentInsets);
    content.setLeft(content.left() - groupLeadingShift);
    layout.chevron = QRectF(content.left(), content.center().y() - chevronSize / 2, chevronSize, chevronSize);
    const qreal titleLeft = content.left() + chevronSize + chevronTrailingPadding + spacing;
    qreal titleRight = content.right();
    if (row.ruleCount >= 1 && !row.isRenaming) {
        layout.count = QRectF(content.right() - countWidth, content.center().y() - indicatorHeight / 2,
                              countWidth, indicatorHeight);
        titleRight -= countWidth + spacing;
    }
    layout.title = QRectF(titleLeft, content.top(), qMax(0.0, titleRight - titleLeft), content.height());
    return layout;
}

QRectF SidebarRowLayout::renameFieldRect(const QRectF& title) {
    return QRectF(title.left(), title.center().y() - SidebarRenameField::height / 2, title.width(),
                  SidebarRenameField::height);
}

AutomationIncompleteIndicatorConfiguration sidebarIncompleteIndicator() {
    return AutomationIncompleteIndicatorConfiguration::wontRunMark();
}

QColor sidebarRuleTitleColor(const AppSidebarPalette& palette, bool isActive, bool isRuleEnabled) {
    if (isActive) {
        return isRuleEnabled ? palette.activeText : palette.disabledActiveText;
    }
    return isRuleEnabled ? palette.primaryText : palette.disabledText;
}

void paintSidebarRow(QPainter& painter, const SidebarRow& row, const QRectF& rowRect, bool hovering,
                     const AppPalette& palette) {
    const AppSidebarPalette& sidebar = palette.sidebar;
    const SidebarRowLayout layout = SidebarRowLayout::make(row, rowRect);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (row.isDropTarget) {
        fillRounded(painter, rowRect, Metrics::rowCornerRadius, sidebar.groupDropBackground);
    } else if (row.isActive) {
        fillRounded(painter, rowRect, Metrics::rowCornerRadius, sidebar.activeRowBackground);
    } else if (hovering) {
        fillRounded(painter, rowRect, Metrics::rowCornerRadius, sidebar.rowBackground);
    }

    if (row.kind == SidebarRow::Kind::rule) {
        if (!row.isRenaming) {
            drawElidedLine(painter, layout.title, row.title, systemFont(13),
                           sidebarRuleTitleColor(sidebar, row.isActive, row.isRuleEnabled));
        }
        if (layout.indicatorFrame) {
            const AutomationIncompleteIndicatorConfiguration indicator = sidebarIncompleteIndicator();
            const QPointF origin =
                layout.indicatorFrame->center() - QPointF(indicator.size / 2, indicator.size / 2);
            paintAutomationIncompleteIndicator(painter, origin, indicator, palette.incompleteForeground);
        }
        painter.restore();
        return;
    }

    const QColor label = palette.label();
    const QRectF chevron = *layout.chevron;
    painter.save();
    painter.translate(chevron.center());
    if (row.isExpanded) {
        painter.rotate(90);
    }
    paintSymbol(painter, QRectF(-5, -5, 10, 10), u"chevron.right",
                withOpacity(label, hovering ? 0.72 : 0.56));
    painter.restore();
    if (!row.isRenaming) {
        drawElidedLine(painter, layout.title, row.title, systemFont(13), label);
    }
    if (layout.count) {
        painter.setFont(systemFont(10.5, QFont::Medium));
        painter.setPen(palette.secondaryText);
        painter.drawText(*layout.count, Qt::AlignCenter, QString::number(row.ruleCount));
    }
    painter.restore();
}

namespace {

/// A drag preview: the rounded card filled with the window background at 0.96, what `content`
/// draws inside the content insets, and a 1-point line inside the card's edge in `border`.
QPixmap dragPreview(const AppPalette& palette, qreal devicePixelRatio, const QMarginsF& rowContentInsets,
                    const QColor& border, const std::function<void(QPainter&, const QRectF&)>& content) {
    const QRectF card(0, 0, sidebarDragPreviewWidth, Metrics::rowHeight);
    QPixmap pixmap((card.size() * devicePixelRatio).toSize());
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(card, Metrics::rowCornerRadius, Metrics::rowCornerRadius);
    painter.fillPath(shape, withOpacity(palette.editorBackground, 0.96));
    content(painter, card.marginsRemoved(rowContentInsets));
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), Metrics::rowCornerRadius - 0.5,
                            Metrics::rowCornerRadius - 0.5);
    return pixmap;
}

} // namespace

QPixmap ruleSidebarDragPreview(const QString& title, bool isRuleEnabled, bool hasInvalidMessage,
                               const QMarginsF& rowContentInsets, const AppPalette& palette,
                               qreal devicePixelRatio) {
    const auto draw = [&](QPainter& painter, const QRectF& content) {
        // Trailing: a clear 22-point square, and before it the mark of an incomplete rule.
        qreal titleRight = content.right() - 22 - SidebarRowLayout::spacing;
        if (hasInvalidMessage) {
            const QRectF frame(titleRight - SidebarRowLayout::indicatorWidth, content.center().y() - 11,
                               SidebarRowLayout::indicatorWidth, 22);
            const AutomationIncompleteIndicatorConfiguration indicator = sidebarIncompleteIndicator();
            paintAutomationIncompleteIndicator(
                painter, frame.center() - QPointF(indicator.size / 2, indicator.size / 2), indicator,
                palette.incompleteForeground);
            titleRight = frame.left() - SidebarRowLayout::spacing;
        }
        // An enabled rule's title is a fixed near-black in both schemes.
        const QColor color = isRuleEnabled ? QColor(17, 17, 17) : withOpacity(palette.secondaryText, 0.85);
        drawElidedLine(
            painter,
            QRectF(content.left(), content.top(), qMax(0.0, titleRight - content.left()), content.height()),
            title, systemFont(13), color);
    };
    return dragPreview(palette, devicePixelRatio, rowContentInsets, withOpacity(palette.divider, 0.55), draw);
}

QPixmap groupSidebarDragPreview(const QString& title, const QMarginsF& rowContentInsets,
                                const AppPalette& palette, qreal devicePixelRatio) {
    const auto draw = [&](QPainter& painter, const QRectF& content) {
        const QColor label = palette.label();
        const qreal symbol = 11.5;
        paintSymbol(painter, QRectF(content.left(), content.center().y() - symbol / 2, symbol, symbol),
                    u"folder", withOpacity(label, 0.82));
        const qreal titleLeft = content.left() + symbol + 7;
        const qreal titleRight = content.right() - 22 - 7;
        drawElidedLine(painter,
                       QRectF(titleLeft, content.top(), qMax(0.0, titleRight - titleLeft), content.height()),
                       title, systemFont(13), label);
    };
    return dragPreview(palette, devicePixelRatio, rowContentInsets, QColor(0, 0, 0, qRound(255 * 0.08)),
                       draw);
}

} // namespace mivo
