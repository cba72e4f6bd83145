#include "ui/controls/rule_component_sentence_flow_layout.h"

#include <cmath>
#include <limits>

namespace mivo {

qreal roundedPoint(qreal value) { return std::round(value); }

QList<QSizeF> RuleComponentSentenceFlowLayout::measureItems(std::optional<qreal> proposedWidth,
                                                            const QList<RuleComponentSentencePiece>& pieces) {
    const qreal maximumWidth = proposedWidth.value_or(std::numeric_limits<qreal>::infinity());
    QList<QSizeF> sizes;
    sizes.reserve(pieces.size());
    for (const RuleComponentSentencePiece& piece : pieces) {
        QSizeF size = piece.measure(std::nullopt);
        if (size.width() > maximumWidth) {
            size = piece.measure(maximumWidth);
        }
        sizes.append(QSizeF(roundedPoint(size.width()), roundedPoint(size.height())));
    }
    return sizes;
}

QList<RuleComponentSentenceFlowLayout::FlowGroup>
RuleComponentSentenceFlowLayout::makeGroups(const QList<QSizeF>& sizes, const QList<bool>& joinsPrevious,
                                            const QList<bool>& joinsNext, const QList<bool>& startsNewRow) {
    QList<FlowGroup> groups;
    for (int i = 0; i < int(sizes.size()); ++i) {
        const QSizeF size = sizes[i];
        const bool joined =
            !groups.isEmpty() && (joinsPrevious.value(i) || (i > 0 && joinsNext.value(i - 1)));
        if (joined) {
            FlowGroup& group = groups.last();
            group.items.append({i, group.width, size});
            group.width = roundedPoint(group.width + size.width());
            group.height = roundedPoint(std::max(group.height, size.height()));
        } else {
            groups.append({size.width(), size.height(), {{i, 0, size}}, startsNewRow.value(i)});
        }
    }
    return groups;
}

QList<RuleComponentSentenceFlowLayout::FlowRow>
RuleComponentSentenceFlowLayout::computeRows(const QList<QSizeF>& sizes, const QList<bool>& joinsPrevious,
                                             const QList<bool>& joinsNext, const QList<bool>& startsNewRow,
                                             std::optional<qreal> maximumWidth, qreal horizontalSpacing,
                                             qreal verticalSpacing) {
    const qreal limit = maximumWidth.value_or(std::numeric_limits<qreal>::infinity());
    QList<FlowRow> rows;
    QList<FlowItem> items;
    qreal cursor = 0;
    qreal rowHeight = 0;
    qreal y = 0;
    const auto closeRow = [&] {
        rows.append({roundedPoint(y), roundedPoint(cursor), roundedPoint(rowHeight), items});
        y = roundedPoint(rows.last().height + y + verticalSpacing);
        items.clear();
        rowHeight = 0;
    };
    for (const FlowGroup& group : makeGroups(sizes, joinsPrevious, joinsNext, startsNewRow)) {
        qreal groupX = 0;
        if (!items.isEmpty()) {
            if (group.startsNewRow || cursor + horizontalSpacing + group.width > limit) {
                closeRow();
            } else {
                groupX = roundedPoint(cursor + horizontalSpacing);
            }
        }
        for (const FlowItem& item : group.items) {
            items.append({item.index, roundedPoint(item.x + groupX), item.size});
        }
        cursor = roundedPoint(groupX + group.width);
        rowHeight = roundedPoint(std::max(rowHeight, group.height));
    }
    if (!items.isEmpty()) {
        closeRow();
    }
    return rows;
}

QList<RuleComponentSentenceFlowLayout::FlowRow> RuleComponentSentenceFlowLayout::cachedRows(
    std::optional<qreal> proposedWidth, const QList<RuleComponentSentencePiece>& pieces, Cache& cache) const {
    std::optional<qreal> keyWidth;
    if (proposedWidth) {
        keyWidth = roundedPoint(*proposedWidth);
    }
    const QList<QSizeF> sizes = measureItems(proposedWidth, pieces);
    QList<bool> joinsPrevious;
    QList<bool> joinsNext;
    QList<bool> startsNewRow;
    for (const RuleComponentSentencePiece& piece : pieces) {
        joinsPrevious.append(piece.flags.joinsPrevious);
    }
    for (const RuleComponentSentencePiece& piece : pieces) {
        joinsNext.append(piece.flags.joinsNext);
    }
    for (const RuleComponentSentencePiece& piece : pieces) {
        startsNewRow.append(piece.flags.startsNewRow);
    }
    if (cache.computations > 0 && keyWidth == cache.layoutWidth && sizes == cache.itemSizes &&
        joinsPrevious == cache.joinsPrevious && joinsNext == cache.joinsNext &&
        startsNewRow == cache.startsNewRow) {
        return cache.rows;
    }
    cache.rows = computeRows(sizes, joinsPrevious, joinsNext, startsNewRow, proposedWidth,
                             m_horizontalSpacing, m_verticalSpacing);
    cache.layoutWidth = keyWidth;
    cache.itemSizes = sizes;
    cache.joinsPrevious = joinsPrevious;
    cache.joinsNext = joinsNext;
    cache.startsNewRow = startsNewRow;
    ++cache.computations;
    return cache.rows;
}

QSizeF RuleComponentSentenceFlowLayout::sizeThatFits(std::optional<qreal> proposedWidth,
                                                     const QList<RuleComponentSentencePiece>& pieces,
                                                     Cache& cache) const {
    const QList<FlowRow> rows = cachedRows(proposedWidth, pieces, cache);
    qreal width = 0;
    if (proposedWidth) {
        width = *proposedWidth;
    } else {
        for (const FlowRow& row : rows) {
            width = std::max(width, row.width);
        }
    }
    const qreal height = rows.isEmpty() ? 0 : rows.last().y + rows.last().height;
    return {width, height};
}

QList<QRectF> RuleComponentSentenceFlowLayout::placements(const QRectF& bounds,
                                                          const QList<RuleComponentSentencePiece>& pieces,
                                                          Cache& cache) const {
    QList<QRectF> rects(pieces.size());
    for (const FlowRow& row : cachedRows(bounds.width(), pieces, cache)) {
        for (const FlowItem& item : row.items) {
            const qreal top = roundedPoint(row.y + (row.height - item.size.height()) * 0.5);
            rects[item.index] = QRectF(QPointF(bounds.x() + item.x, bounds.y() + top), item.size);
        }
    }
    return rects;
}

std::optional<qreal> RuleComponentSentenceFlowLayout::firstLineCenter(
    const QRectF& bounds, const QList<RuleComponentSentencePiece>& pieces, Cache& cache) const {
    const QList<FlowRow> rows = cachedRows(bounds.width(), pieces, cache);
    if (rows.isEmpty()) {
        return std::nullopt;
    }
    return bounds.y() + rows.first().y + rows.first().height * 0.5;
}

} // namespace mivo
