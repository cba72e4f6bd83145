#pragma once

#include "ui/controls/rule_component_sentence_flow_layout.h"
#include "ui/controls/rule_flow_item_layout.h"

#include <QList>
#include <optional>

namespace mivo {

/// A QLayout that flows its widgets as a sentence (`RuleComponentSentenceFlowLayout`): it takes
/// the width it is given and exactly the height its rows need. A piece's ideal size is its
/// size hint; narrower, it is the width and its height for that width.
class RuleComponentInlineFlow final : public RuleFlowItemLayout {
    Q_OBJECT
public:
    RuleComponentInlineFlow(qreal horizontalSpacing, qreal verticalSpacing, QWidget* parent = nullptr);

    /// Adds `widget` as the next piece with `flags`.
    void addPiece(QWidget* widget, RuleComponentSentencePieceFlags flags = {});
    void setPieceFlags(int index, RuleComponentSentencePieceFlags flags);
    /// Removes and deletes every piece's item and widget.
    void clearPieces();

    /// The vertical centre of the first row in the current geometry, for lining the sentence
    /// up with a neighbour; none without pieces.
    std::optional<qreal> firstLineCenter() const;
    /// How often the rows were computed (the cache spares repeated queries of one width).
    int rowComputations() const { return m_cache.computations; }

    void addItem(QLayoutItem* item) override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    void invalidate() override;

private:
    QList<RuleComponentSentencePiece> pieces() const;
    QRectF contentRect(const QRect& rect) const;

    RuleComponentSentenceFlowLayout m_flow;
    QList<RuleComponentSentencePieceFlags> m_flags;
    mutable RuleComponentSentenceFlowLayout::Cache m_cache;
};

} // namespace mivo
