#include "ui/controls/rule_component_inline_flow.h"

#include "widgets/controls/retire_later.h"

#include <QWidget>
#include <QWidgetItem>
#include <cmath>

namespace mivo {

RuleComponentInlineFlow::RuleComponentInlineFlow(qreal horizontalSpacing, qreal verticalSpacing,
                                                 QWidget* parent)
    : RuleFlowItemLayout(parent)
    , m_flow(horizontalSpacing, verticalSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

void RuleComponentInlineFlow::addPiece(QWidget* widget, RuleComponentSentencePieceFlags flags) {
    addChildWidget(widget);
    m_flags.append(flags);
    RuleFlowItemLayout::addItem(new QWidgetItemV2(widget));
}

void RuleComponentInlineFlow::setPieceFlags(int index, RuleComponentSentencePieceFlags flags) {
    if (index >= 0 && index < m_flags.size()) {
        m_flags[index] = flags;
        invalidate();
    }
}

void RuleComponentInlineFlow::clearPieces() {
    while (QLayoutItem* item = takeAt(0)) {
        retireLater(item->widget());
        delete item;
    }
}

void RuleComponentInlineFlow::addItem(QLayoutItem* item) {
    m_flags.append(RuleComponentSentencePieceFlags{});
    RuleFlowItemLayout::addItem(item);
}

QLayoutItem* RuleComponentInlineFlow::takeAt(int index) {
    if (index >= 0 && index < m_flags.size()) {
        m_flags.removeAt(index);
    }
    return RuleFlowItemLayout::takeAt(index);
}

QList<RuleComponentSentencePiece> RuleComponentInlineFlow::pieces() const {
    QList<RuleComponentSentencePiece> pieces;
    for (int i = 0; i < count(); ++i) {
        QLayoutItem* item = items()[i];
        if (item->isEmpty()) {
            // A hidden widget takes no room: a zero piece that joins nothing.
            pieces.append({[](std::optional<qreal>) { return QSizeF(0, 0); }, {}});
            continue;
        }
        pieces.append({[item](std::optional<qreal> width) {
                           const QSize hint = item->sizeHint();
                           if (!width) {
                               return QSizeF(hint);
                           }
                           const int w = std::max(0, int(std::floor(*width)));
                           return QSizeF(*width,
                                         item->hasHeightForWidth() ? item->heightForWidth(w) : hint.height());
                       },
                       m_flags[i]});
    }
    return pieces;
}

QRectF RuleComponentInlineFlow::contentRect(const QRect& rect) const {
    const QMargins margins = contentsMargins();
    return QRectF(rect.marginsRemoved(margins));
}

QSize RuleComponentInlineFlow::sizeHint() const {
    const QSizeF size = m_flow.sizeThatFits(std::nullopt, pieces(), m_cache);
    const QMargins margins = contentsMargins();
    return QSize(int(std::ceil(size.width())), int(std::ceil(size.height()))).grownBy(margins);
}

QSize RuleComponentInlineFlow::minimumSize() const {
    // The narrowest width is the widest single piece; the height follows the width given.
    int width = 0;
    for (QLayoutItem* item : items()) {
        if (!item->isEmpty()) {
            width = std::max(width, item->minimumSize().width());
        }
    }
    const QMargins margins = contentsMargins();
    return QSize(width + margins.left() + margins.right(),
                 heightForWidth(width + margins.left() + margins.right()));
}

int RuleComponentInlineFlow::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    const qreal inner = std::max(0, width - margins.left() - margins.right());
    const QSizeF size = m_flow.sizeThatFits(inner, pieces(), m_cache);
    return int(std::ceil(size.height())) + margins.top() + margins.bottom();
}

void RuleComponentInlineFlow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QList<QRectF> placed = m_flow.placements(contentRect(rect), pieces(), m_cache);
    for (int i = 0; i < count(); ++i) {
        if (!items()[i]->isEmpty()) {
            items()[i]->setGeometry(placed[i].toRect());
        }
    }
}

void RuleComponentInlineFlow::invalidate() {
    // Sizes and flags are part of the cache's key; only the framework's refresh empties it.
    m_cache = RuleComponentSentenceFlowLayout::Cache{};
    QLayout::invalidate();
}

std::optional<qreal> RuleComponentInlineFlow::firstLineCenter() const {
    return m_flow.firstLineCenter(contentRect(geometry()), pieces(), m_cache);
}

} // namespace mivo
