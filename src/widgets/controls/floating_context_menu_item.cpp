#include "widgets/controls/floating_context_menu_item.h"

#include <QtMath>

namespace mivo {

const FloatingContextMenuItem& FloatingContextMenuItem::sharedSeparator() {
    static const FloatingContextMenuItem separator = [] {
        FloatingContextMenuItem item;
        item.role = Role::separator;
        item.isEnabled = false;
        return item;
    }();
    return separator;
}

std::optional<qreal> FloatingContextMenuRowLayout::informationalWrapWidth(std::optional<qreal> maximumWidth) {
    if (!maximumWidth) {
        return std::nullopt;
    }
    return *maximumWidth - informationalMargin;
}

FloatingContextMenuRowLayout FloatingContextMenuRowLayout::informational(QSizeF text,
                                                                         std::optional<qreal> maximumWidth) {
    FloatingContextMenuRowLayout layout;
    QSizeF label = text;
    if (maximumWidth) {
        label = QSizeF(*maximumWidth - informationalMargin, qCeil(text.height()));
    }
    const qreal width = maximumWidth ? *maximumWidth : label.width() + informationalMargin;
    const qreal height = qMax(label.height() + 2, rowHeight);
    layout.container = QSizeF(width, height);
    layout.label = QRectF(QPointF(labelX, (height - label.height()) * 0.5), label);
    return layout;
}

FloatingContextMenuRowLayout FloatingContextMenuRowLayout::unavailable(QSizeF text,
                                                                       std::optional<qreal> maximumWidth,
                                                                       bool isSelected, bool hasSymbol) {
    FloatingContextMenuRowLayout layout;
    const qreal width = maximumWidth.value_or(text.width() + unavailableLabelX + unavailableTrailing);
    layout.container = QSizeF(width, rowHeight);
    if (isSelected) {
        layout.checkMark = QRectF(4.5, 5, 12, 12);
    }
    if (hasSymbol) {
        layout.symbol = QRectF(21.5, 4, 14, 14);
    }
    const qreal labelWidth = qMax(0.0, width - unavailableLabelX - unavailableTrailing);
    layout.label = QRectF(unavailableLabelX, (rowHeight - text.height()) * 0.5, labelWidth, text.height());
    return layout;
}

FloatingContextMenuRowLayout FloatingContextMenuRowLayout::link(qreal maximumWidth) {
    FloatingContextMenuRowLayout layout;
    layout.container = QSizeF(maximumWidth, rowHeight);
    layout.label = QRectF(labelX, 0, maximumWidth - labelX, rowHeight);
    return layout;
}

} // namespace mivo
