#include "ui/controls/datetime/rule_inline_month_header.h"

#include "widgets/environment/ui_environment.h"
#include "widgets/theme/symbols.h"
#include "widgets/theme/system_font.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace mivo {

namespace {
constexpr int arrowSide = 24;
}

RuleInlineMonthHeader::RuleInlineMonthHeader(std::function<void(int)> navigate, QWidget* parent)
    : QWidget(parent)
    , m_navigate(std::move(navigate))
    , m_title(new QLabel(this)) {
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(systemFont(14, QFont::DemiBold));
    QPalette colors = m_title->palette();
    colors.setColor(QPalette::WindowText, appPaletteOf(this).primaryText);
    m_title->setPalette(colors);
    m_title->move(0, 0);
}

void RuleInlineMonthHeader::setTitle(const QString& title) {
    m_title->setText(title);
    m_title->adjustSize();
    m_title->move(0, (arrowSide - m_title->height()) / 2);
}

QString RuleInlineMonthHeader::title() const { return m_title->text(); }

QRect RuleInlineMonthHeader::backRect() const {
    return {width() - 2 * arrowSide - 4, 0, arrowSide, arrowSide};
}

QRect RuleInlineMonthHeader::forwardRect() const { return {width() - arrowSide, 0, arrowSide, arrowSide}; }

QSize RuleInlineMonthHeader::sizeHint() const {
    return {m_title->sizeHint().width() + 8 + 2 * arrowSide + 4, arrowSide};
}

void RuleInlineMonthHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = appPaletteOf(this).secondaryText;
    const auto symbol = [](const QRect& frame) {
        return QRectF(frame.center().x() - 5, frame.center().y() - 5, 11, 11);
    };
    paintSymbol(painter, symbol(backRect()), u"chevron.left", color);
    paintSymbol(painter, symbol(forwardRect()), u"chevron.right", color);
}

void RuleInlineMonthHeader::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (event->button() != Qt::LeftButton || !m_navigate) {
        return;
    }
    if (backRect().contains(point)) {
        m_navigate(-1);
    } else if (forwardRect().contains(point)) {
        m_navigate(1);
    }
}

} // namespace mivo
