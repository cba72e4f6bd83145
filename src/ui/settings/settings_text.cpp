#include "ui/settings/settings_text.h"

#include "widgets/environment/ui_environment.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

namespace mivo {

SettingsText::SettingsText(QString text, QFont font, ColorRole color, Overflow overflow, QWidget* parent)
    : QWidget(parent)
    , m_text(std::move(text))
    , m_color(std::move(color))
    , m_overflow(overflow) {
    setFont(font);
    setAccessibleName(m_text);
    QSizePolicy policy(QSizePolicy::Preferred,
                       overflow == Overflow::wraps ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    policy.setHeightForWidth(overflow == Overflow::wraps);
    setSizePolicy(policy);
}

void SettingsText::setText(const QString& text) {
    if (text == m_text) {
        return;
    }
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void SettingsText::setAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    update();
}

QColor SettingsText::color() const { return m_color(appPaletteOf(this)); }

qreal SettingsText::naturalTextWidth() const { return QFontMetricsF(font()).horizontalAdvance(m_text); }

int SettingsText::lineHeight() const { return qCeil(QFontMetricsF(font()).height()); }

QSize SettingsText::sizeHint() const { return {qCeil(naturalTextWidth()), lineHeight()}; }

QSize SettingsText::minimumSizeHint() const {
    if (m_overflow == Overflow::wraps) {
        return {0, lineHeight()};
    }
    return {qMin(qCeil(naturalTextWidth()), 24), lineHeight()};
}

int SettingsText::heightForWidth(int width) const {
    if (m_overflow != Overflow::wraps) {
        return lineHeight();
    }
    const QRectF bounds = QFontMetricsF(font()).boundingRect(QRectF(0, 0, qMax(width, 1), 1e6),
                                                             Qt::TextWordWrap | int(m_alignment), m_text);
    return qMax(lineHeight(), qCeil(bounds.height()));
}

void SettingsText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(color());
    painter.setFont(font());
    if (m_overflow == Overflow::wraps) {
        painter.drawText(rect(), int(m_alignment & ~Qt::AlignVertical_Mask) | Qt::AlignTop | Qt::TextWordWrap,
                         m_text);
        return;
    }
    const QString shown = QFontMetricsF(font()).elidedText(m_text, Qt::ElideRight, width());
    painter.drawText(rect(), int(m_alignment), shown);
}

} // namespace mivo
