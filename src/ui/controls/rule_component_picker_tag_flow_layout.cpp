#include "ui/controls/rule_component_picker_tag_flow_layout.h"

#include <QWidget>
#include <cmath>
#include <limits>

namespace mivo {

QList<RuleComponentPickerTagFlowLayout::FlowRow>
RuleComponentPickerTagFlowLayout::computeRows(const QList<QSizeF>& sizes, std::optional<qreal> maximumWidth,
                                              qreal horizontalSpacing, qreal verticalSpacing) {
    const qreal limit = maximumWidth.value_or(std::numeric_limits<qreal>::infinity());
    QList<FlowRow> rows;
    FlowRow current;
    for (int index = 0; index < int(sizes.size()); ++index) {
        const QSizeF size = sizes[index];
        qreal x = 0;
        if (!current.items.isEmpty()) {
            if (current.width + horizontalSpacing + size.width() > limit) {
                const qreal next = current.y + current.height + verticalSpacing;
                rows.append(current);
                current = FlowRow{next, 0, 0, {}};
            } else {
                x = current.width + horizontalSpacing;
            }
        }
        current.items.append({index, x, size});
        current.width = x + size.width();
        current.height = std::max(current.height, size.height());
    }
    if (!current.items.isEmpty()) {
        rows.append(current);
    }
    return rows;
}

QSizeF RuleComponentPickerTagFlowLayout::sizeThatFits(const QList<QSizeF>& sizes,
                                                      std::optional<qreal> proposedWidth,
                                                      qreal horizontalSpacing, qreal verticalSpacing) {
    const QList<FlowRow> rows = computeRows(sizes, proposedWidth, horizontalSpacing, verticalSpacing);
    qreal width = 0;
    if (proposedWidth) {
        width = *proposedWidth;
    } else {
        for (const FlowRow& row : rows) {
            width = std::max(width, row.width);
        }
    }
    return {width, rows.isEmpty() ? 0 : rows.last().y + rows.last().height};
}

RuleComponentPickerTagFlowLayout::RuleComponentPickerTagFlowLayout(qreal horizontalSpacing,
                                                                   qreal verticalSpacing, QWidget* parent)
    : RuleFlowItemLayout(parent)
    , m_horizontalSpacing(horizontalSpacing)
    , m_verticalSpacing(verticalSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

QList<QSizeF> RuleComponentPickerTagFlowLayout::sizes() const {
    QList<QSizeF> sizes;
    for (QLayoutItem* item : items()) {
        sizes.append(item->isEmpty() ? QSizeF(0, 0) : QSizeF(item->sizeHint()));
    }
    return sizes;
}

QSize RuleComponentPickerTagFlowLayout::sizeHint() const {
    const QSizeF size = sizeThatFits(sizes(), std::nullopt, m_horizontalSpacing, m_verticalSpacing);
    return QSize(int(std::ceil(size.width())), int(std::ceil(size.height()))).grownBy(contentsMargins());
}

QSize RuleComponentPickerTagFlowLayout::minimumSize() const {
    // A tag wider than the room is cut short (see setGeometry): the narrowest the tags can be
    // bounds the width, not their ideal sizes.
    int width = 0;
    for (QLayoutItem* item : items()) {
        if (!item->isEmpty()) {
            width = std::max(width, item->minimumSize().width());
        }
    }
    const QMargins margins = contentsMargins();
    const int outer = width + margins.left() + margins.right();
    return QSize(outer, heightForWidth(outer));
}

int RuleComponentPickerTagFlowLayout::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    const qreal inner = std::max(0, width - margins.left() - margins.right());
    const QSizeF size = sizeThatFits(sizes(), inner, m_horizontalSpacing, m_verticalSpacing);
    return int(std::ceil(size.height())) + margins.top() + margins.bottom();
}

void RuleComponentPickerTagFlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    for (const FlowRow& row : computeRows(sizes(), inner.width(), m_horizontalSpacing, m_verticalSpacing)) {
        for (const FlowItem& item : row.items) {
            if (!items()[item.index]->isEmpty()) {
                // A tag alone on its row that is still wider than the room ends at its edge.
                const QSizeF size(std::min(item.size.width(), std::max<qreal>(0, inner.width() - item.x)),
                                  item.size.height());
                items()[item.index]->setGeometry(
                    QRectF(QPointF(inner.x() + item.x, inner.y() + row.y), size).toRect());
            }
        }
    }
}

} // namespace mivo
