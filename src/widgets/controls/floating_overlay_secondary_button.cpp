#include "widgets/controls/floating_overlay_secondary_button.h"

#include "widgets/controls/control_support.h"
#include "widgets/theme/app_theme_root.h"
#include "widgets/theme/system_font.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace mivo {

QColor schemePrimary(const AppPalette& palette) {
    return palette.scheme == AppTheme::Dark ? QColor(Qt::white) : QColor(Qt::black);
}

QColor FloatingOverlaySecondaryButtonStyle::fill(const AppPalette& palette, bool hovering) {
    return hovering ? withOpacity(palette.activeForeground, 0.14) : withOpacity(schemePrimary(palette), 0.06);
}

QColor FloatingOverlaySecondaryButtonStyle::border(const AppPalette& palette) {
    return withOpacity(schemePrimary(palette), 0.1);
}

QColor FloatingOverlaySecondaryButtonStyle::text(const AppPalette& palette) {
    return withOpacity(schemePrimary(palette), palette.scheme == AppTheme::Dark ? 0.55 : 0.5);
}

FloatingOverlaySecondaryButton::FloatingOverlaySecondaryButton(QString title, std::function<void()> action,
                                                               QWidget* parent)
    : ControlButton(parent)
    , m_title(std::move(title))
    , m_action(std::move(action))
    , m_hover(this, hoverTransitionDuration) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize FloatingOverlaySecondaryButton::sizeHint() const {
    using Style = FloatingOverlaySecondaryButtonStyle;
    const QFontMetricsF metrics(systemFont(Style::fontSize, QFont::Medium));
    return {qCeil(metrics.horizontalAdvance(m_title) + 2 * Style::horizontalPadding), qCeil(Style::height)};
}

void FloatingOverlaySecondaryButton::paintEvent(QPaintEvent*) {
    using Style = FloatingOverlaySecondaryButtonStyle;
    const AppPalette& palette = appPaletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(rect());
    QPainterPath shape;
    shape.addRoundedRect(frame, Style::cornerRadius, Style::cornerRadius);
    painter.fillPath(shape,
                     mixColors(Style::fill(palette, false), Style::fill(palette, true), m_hover.value()));
    const qreal inset = Style::borderWidth / 2;
    painter.setPen(QPen(Style::border(palette), Style::borderWidth));
    painter.drawRoundedRect(frame.adjusted(inset, inset, -inset, -inset), Style::cornerRadius - inset,
                            Style::cornerRadius - inset);
    painter.setFont(systemFont(Style::fontSize, QFont::Medium));
    painter.setPen(Style::text(palette));
    painter.drawText(frame, Qt::AlignCenter | Qt::TextSingleLine, m_title);
}

bool FloatingOverlaySecondaryButton::hits(QPointF point) const {
    return roundedRectHits(point, FloatingOverlaySecondaryButtonStyle::cornerRadius);
}

void FloatingOverlaySecondaryButton::hoverChanged(bool hovering) { m_hover.setOn(hovering); }

void FloatingOverlaySecondaryButton::activate() {
    if (m_action) {
        const auto action = m_action;
        action();
    }
}

} // namespace mivo
