#include "widgets/controls/feedback_icon_button.h"

#include "widgets/controls/automation_icon_button.h"
#include "widgets/controls/control_support.h"
#include "widgets/controls/instant_tooltip.h"
#include "widgets/theme/app_theme_root.h"
#include "widgets/theme/symbols.h"
#include "widgets/theme/system_font.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

namespace mivo {

QColor FeedbackIconButtonStyle::color(const AppPalette& palette, bool hovering) {
    return hovering ? withOpacity(palette.label(), 0.74) : palette.secondaryText;
}

FeedbackIconButton::FeedbackIconButton(Clock& clock, FeedbackIconButtonConfiguration configuration,
                                       SupportEmailLink link, QWidget* parent)
    : ControlButton(parent)
    , m_configuration(std::move(configuration))
    , m_link(std::move(link)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (!m_configuration.title) {
        AutomationIconButtonConfiguration icon;
        icon.systemName = FeedbackIconButtonStyle::symbolName;
        icon.help = m_configuration.tooltipText;
        icon.action = [this] {
            click();
        };
        icon.iconSize = m_configuration.iconSize;
        icon.buttonSize = m_configuration.buttonSize;
        // The instant tooltip shows instead of the system one.
        icon.usesSystemHelp = false;
        m_iconButton = new AutomationIconButton(std::move(icon), this);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_iconButton);
    }
    InstantTooltipConfiguration tooltip;
    tooltip.content.text = m_configuration.tooltipText;
    tooltip.placement = InstantTooltipPlacement::Top;
    tooltip.isEnabled = m_configuration.isTooltipEnabled;
    QWidget& host = m_iconButton ? static_cast<QWidget&>(*m_iconButton) : *this;
    m_tooltip = new InstantTooltipAnchor(host, clock, std::move(tooltip));
}

void FeedbackIconButton::click() {
    // Copies: the owner's callback may remove this button.
    const auto onClick = m_configuration.onClick;
    const SupportEmailLink link = m_link;
    if (onClick) {
        onClick();
    }
    if (link.open) {
        link.open(link.url);
    }
}

QSize FeedbackIconButton::sizeHint() const {
    if (m_iconButton) {
        return m_iconButton->sizeHint();
    }
    const QFontMetricsF metrics(systemFont(FeedbackIconButtonStyle::titleSize, QFont::Normal));
    const qreal width = metrics.horizontalAdvance(*m_configuration.title) + FeedbackIconButtonStyle::spacing +
                        m_configuration.iconSize;
    return {qCeil(width), qCeil(m_configuration.buttonSize)};
}

void FeedbackIconButton::paintEvent(QPaintEvent*) {
    if (m_iconButton) {
        return;
    }
    const QColor color = FeedbackIconButtonStyle::color(appPaletteOf(this), isHovering());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont font = systemFont(FeedbackIconButtonStyle::titleSize, QFont::Normal);
    const qreal titleWidth = QFontMetricsF(font).horizontalAdvance(*m_configuration.title);
    const QRectF frame(rect());
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QRectF(0, 0, titleWidth, frame.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, *m_configuration.title);
    const qreal side = m_configuration.iconSize;
    const QRectF symbol(titleWidth + FeedbackIconButtonStyle::spacing,
                        (frame.height() - side) / 2 + FeedbackIconButtonStyle::symbolDrop, side, side);
    paintSymbol(painter, symbol, FeedbackIconButtonStyle::symbolName, color);
}

} // namespace mivo
