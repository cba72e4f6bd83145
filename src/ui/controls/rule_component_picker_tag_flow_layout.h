#pragma once

#include "ui/controls/rule_component_sentence_flow_layout.h"
#include "ui/controls/rule_flow_item_layout.h"

#include <QList>
#include <QSizeF>
#include <optional>

namespace mivo {

/// Wraps tags (chips) into rows at their ideal sizes: a tag that would pass the width starts a
/// new row; the first tag of a row never breaks, so a tag wider than the width sits alone.
/// Tags of a row share their top edge; a tag wider than the width is given the width, to cut its
/// text short itself. Rows are computed afresh for every query.
class RuleComponentPickerTagFlowLayout final : public RuleFlowItemLayout {
    Q_OBJECT
public:
    using FlowItem = RuleComponentSentenceFlowLayout::FlowItem;
    using FlowRow = RuleComponentSentenceFlowLayout::FlowRow;

    /// `maximumWidth` none is unbounded (one row).
    static QList<FlowRow> computeRows(const QList<QSizeF>& sizes, std::optional<qreal> maximumWidth,
                                      qreal horizontalSpacing, qreal verticalSpacing);
    /// The proposed width (the widest row when none) and the rows' height.
    static QSizeF sizeThatFits(const QList<QSizeF>& sizes, std::optional<qreal> proposedWidth,
                               qreal horizontalSpacing, qreal verticalSpacing);

    RuleComponentPickerTagFlowLayout(qreal horizontalSpacing, qreal verticalSpacing,
                                     QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

private:
    QList<QSizeF> sizes() const;

    qreal m_horizontalSpacing;
    qreal m_verticalSpacing;
};

} // namespace mivo
