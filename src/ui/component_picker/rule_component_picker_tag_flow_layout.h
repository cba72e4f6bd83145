#pragma once

#include <QLayout>
#include <QList>
#include <QSizeF>
#include <optional>

namespace mivo {

/// Wraps tags (chips) into rows at their ideal sizes: a tag that would pass the width starts a
/// new row; the first tag of a row never breaks, so a tag wider than the width sits alone.
/// Tags of a row share their top edge. Rows are computed afresh for every query.
class RuleComponentPickerTagFlowLayout final : public QLayout {
    Q_OBJECT
public:
    struct FlowItem {
        int index = 0;
        qreal x = 0;
        QSizeF size;
        bool operator==(const FlowItem&) const = default;
    };
    struct FlowRow {
        qreal y = 0;
        qreal width = 0;
        qreal height = 0;
        QList<FlowItem> items;
        bool operator==(const FlowRow&) const = default;
    };

    /// `maximumWidth` none is unbounded (one row).
    static QList<FlowRow> computeRows(const QList<QSizeF>& sizes, std::optional<qreal> maximumWidth,
                                      qreal horizontalSpacing, qreal verticalSpacing);
    /// The proposed width (the widest row when none) and the rows' height.
    static QSizeF sizeThatFits(const QList<QSizeF>& sizes, std::optional<qreal> proposedWidth,
                               qreal horizontalSpacing, qreal verticalSpacing);

    RuleComponentPickerTagFlowLayout(qreal horizontalSpacing, qreal verticalSpacing,
                                     QWidget* parent = nullptr);
    ~RuleComponentPickerTagFlowLayout() override;

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return int(m_items.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

private:
    QList<QSizeF> sizes() const;

    qreal m_horizontalSpacing;
    qreal m_verticalSpacing;
    QList<QLayoutItem*> m_items;
};

} // namespace mivo
