#include "widgets/controls/automation_link_button.h"

#include "widgets/controls/control_support.h"
#include "widgets/theme/app_theme_root.h"
#include "widgets/theme/symbols.h"
#include "widgets/theme/system_font.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>

namespace mivo {

QColor AutomationLinkButtonStyle::color(bool hovering, const AppPalette& palette) const {
    if (hovering) {
        return hoverColor.value_or(palette.buttons.linkHoverForeground);
    }
    return foregroundColor.value_or(palette.buttons.linkForeground);
}

qreal AutomationLinkButtonLayout::contentWidth(bool hasSymbol, qreal fontSize, qreal titleWidth) {
    return (hasSymbol ? fontSize + spacing : 0) + titleWidth;
}

AutomationLinkButton::AutomationLinkButton(AutomationLinkButtonConfiguration configuration, QWidget* parent)
    : ControlButton(parent)
    , m_configuration(std::move(configuration))
    , m_hover(this, hoverTransitionDuration)
    , m_press(this, pressTransitionDuration) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(m_configuration.expandsToFillWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed,
                  QSizePolicy::Fixed);
}

QFont AutomationLinkButton::titleFont() const {
    return systemFont(m_configuration.fontSize, m_configuration.fontWeight);
}

QSize AutomationLinkButton::sizeHint() const {
    const QFontMetricsF metrics(titleFont());
    const qreal width = AutomationLinkButtonLayout::contentWidth(
        m_configuration.systemImage.has_value(), m_configuration.fontSize,
        metrics.horizontalAdvance(m_configuration.title));
    return {qCeil(width), qCeil(qMax(metrics.height(), m_configuration.fontSize))};
}

QSize AutomationLinkButton::minimumSizeHint() const { return sizeHint(); }

void AutomationLinkButton::paintEvent(QPaintEvent*) {
    const AppPalette& palette = appPaletteOf(this);
    const AutomationLinkButtonStyle style{m_configuration.hoverColor, m_configuration.foregroundColor};
    const QColor color = mixColors(style.color(false, palette), style.color(true, palette), m_hover.value());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(1.0 + (AutomationLinkButtonStyle::opacity(true) - 1.0) * m_press.value());
    const qreal scale = 1.0 + (AutomationLinkButtonStyle::scale(true) - 1.0) * m_press.value();
    const QPointF centre = QRectF(rect()).center();
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);

    const QSize content = sizeHint();
    const QRect frame = QStyle::alignedRect(layoutDirection(), m_configuration.alignment, content, rect());
    qreal x = frame.left();
    if (m_configuration.systemImage) {
        const qreal side = m_configuration.fontSize;
        paintSymbol(painter, QRectF(x, frame.top() + (frame.height() - side) / 2, side, side),
                    *m_configuration.systemImage, color);
        x += side + AutomationLinkButtonLayout::spacing;
    }
    painter.setFont(titleFont());
    painter.setPen(color);
    painter.drawText(QRectF(x, frame.top(), frame.right() + 1 - x, frame.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_configuration.title);
}

void AutomationLinkButton::hoverChanged(bool hovering) { m_hover.setOn(hovering); }

void AutomationLinkButton::pressChanged(bool pressed) { m_press.setOn(pressed); }

void AutomationLinkButton::activate() {
    if (m_configuration.action) {
        const auto action = m_configuration.action;
        action();
    }
}

} // namespace mivo
