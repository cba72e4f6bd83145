#include "ui/controls/datetime/rule_inline_cell_grid.h"

#include "widgets/theme/system_font.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace mivo {

RuleInlineCellGrid::RuleInlineCellGrid(Style style, std::function<void(int)> clicked, QWidget* parent)
    : QWidget(parent)
    , m_style(style)
    , m_clicked(std::move(clicked)) {}

void RuleInlineCellGrid::setCells(QList<RuleInlineGridCell> cells) {
    const bool resized = cells.size() != m_cells.size();
    m_cells = std::move(cells);
    if (resized) {
        updateGeometry();
    }
    update();
}

QRect RuleInlineCellGrid::cellRect(int index) const {
    const int row = index / m_style.columns;
    const int column = index % m_style.columns;
    return {column * (m_style.cellSize.width() + m_style.columnSpacing),
            row * (m_style.cellSize.height() + m_style.rowSpacing), m_style.cellSize.width(),
            m_style.cellSize.height()};
}

QSize RuleInlineCellGrid::sizeHint() const {
    const int columns = std::min<int>(m_style.columns, std::max<int>(1, m_cells.size()));
    const int rows = (static_cast<int>(m_cells.size()) + m_style.columns - 1) / m_style.columns;
    return {columns * m_style.cellSize.width() + (columns - 1) * m_style.columnSpacing,
            std::max(0, rows * m_style.cellSize.height() + (rows - 1) * m_style.rowSpacing)};
}

void RuleInlineCellGrid::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont bold = systemFont(m_style.fontSize, QFont::Bold);
    const QFont regular = systemFont(m_style.fontSize, m_style.regularWeight);
    for (int i = 0; i < m_cells.size(); ++i) {
        const RuleInlineGridCell& cell = m_cells[i];
        const QRectF rect = cellRect(i);
        if (cell.fill.alpha() > 0) {
            QPainterPath path;
            path.addRoundedRect(rect, m_style.cornerRadius, m_style.cornerRadius);
            painter.fillPath(path, cell.fill);
        }
        painter.setFont(cell.isBold ? bold : regular);
        painter.setPen(cell.foreground);
        painter.drawText(rect, Qt::AlignCenter, cell.text);
    }
}

void RuleInlineCellGrid::mouseReleaseEvent(QMouseEvent* event) {
    const int index = cellAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index >= 0 && m_cells[index].isEnabled && m_clicked) {
        m_clicked(index);
    }
}

int RuleInlineCellGrid::cellAt(QPoint point) const {
    for (int i = 0; i < m_cells.size(); ++i) {
        if (cellRect(i).contains(point)) {
            return i;
        }
    }
    return -1;
}

} // namespace mivo
