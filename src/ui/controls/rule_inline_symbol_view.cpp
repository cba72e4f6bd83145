#include "ui/controls/rule_inline_symbol_view.h"

#include "widgets/theme/symbols.h"

#include <QPainter>
#include <cmath>

namespace mivo {

RuleInlineSymbolView::RuleInlineSymbolView(QString systemName, qreal size, QWidget* parent)
    : QWidget(parent)
    , m_systemName(std::move(systemName))
    , m_size(size) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RuleInlineSymbolView::setColor(const QColor& color) {
    if (color != m_color) {
        m_color = color;
        update();
    }
}

void RuleInlineSymbolView::setSystemName(const QString& systemName) {
    if (systemName != m_systemName) {
        m_systemName = systemName;
        update();
    }
}

QSize RuleInlineSymbolView::sizeHint() const {
    const int side = static_cast<int>(std::ceil(m_size));
    return {side, side};
}

void RuleInlineSymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square((width() - m_size) / 2, (height() - m_size) / 2, m_size, m_size);
    paintSymbol(painter, square, m_systemName, m_color);
}

} // namespace mivo
