#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>

namespace mivo {

/// One clickable cell of a picker popover's grid.
struct RuleInlineGridCell {
    QString text;
    QColor foreground;
    /// Clear for none.
    QColor fill;
    bool isBold = false;
    bool isEnabled = true;
};

/// A grid of painted cells (days, weekdays, months) of one size, `columns` to a row; a click on
/// an enabled cell calls `clicked` with its index. The popovers rebuild the cells from the
/// stored value after every change.
class RuleInlineCellGrid final : public QWidget {
    Q_OBJECT
public:
    struct Style {
        int columns = 7;
        QSize cellSize;
        int columnSpacing = 4;
        int rowSpacing = 4;
        qreal cornerRadius = 7;
        qreal fontSize = 12;
        /// The weight of a cell that is not bold.
        QFont::Weight regularWeight = QFont::Medium;
    };

    RuleInlineCellGrid(Style style, std::function<void(int)> clicked, QWidget* parent = nullptr);

    void setCells(QList<RuleInlineGridCell> cells);
    const QList<RuleInlineGridCell>& cells() const { return m_cells; }
    /// The cell's rectangle in the grid.
    QRect cellRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int cellAt(QPoint point) const;

    Style m_style;
    std::function<void(int)> m_clicked;
    QList<RuleInlineGridCell> m_cells;
};

} // namespace mivo
