#include "widgets/controls/automation_icon_button.h"

#include "widgets/controls/control_support.h"
#include "widgets/theme/app_theme_root.h"
#include "widgets/theme/symbols.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTextDocument>

namespace mivo {

QColor AutomationIconButtonStyle::symbolColor(bool pressed, const QColor& label) const {
    if (foregroundOverride) {
        return *foregroundOverride;
    }
    if (disabledForeground) {
        return *disabledForeground;
    }
    if (isActive) {
        return activeForeground;
    }
    if (pressed || isHovering) {
        return withOpacity(label, 0.74);
    }
    return defaultForeground;
}

QColor AutomationIconButtonStyle::circleColor(bool pressed, const QColor& label) const {
    if (isActive) {
        return withOpacity(activeBackground, pressed ? 0.78 : isHovering ? 0.88 : 1.0);
    }
    if (pressed) {
        return withOpacity(label, 0.1);
    }
    return isHovering ? withOpacity(label, 0.07) : QColor(Qt::transparent);
}

AutomationIconButtonConfiguration automationDeleteIconButton(bool isActive, QString help,
                                                             std::function<void()> action) {
    AutomationIconButtonConfiguration configuration;
    configuration.systemName = QStringLiteral("trash");
    configuration.isActive = isActive;
    configuration.help = std::move(help);
    configuration.action = std::move(action);
    configuration.iconSize = 13;
    configuration.buttonSize = 24;
    return configuration;
}

AutomationIconButtonState::AutomationIconButtonState(AutomationIconButtonConfiguration configuration)
    : m_configuration(std::move(configuration)) {}

void AutomationIconButtonState::setConfiguration(AutomationIconButtonConfiguration configuration) {
    m_configuration = std::move(configuration);
    if (!m_configuration.isEnabled) {
        m_hovering = false;
        m_pressed = false;
    }
}

bool AutomationIconButtonState::hits(QPointF point) const {
    const qreal radius = m_configuration.buttonSize / 2;
    const QPointF offset = point - QPointF(radius, radius);
    return offset.x() * offset.x() + offset.y() * offset.y() <= radius * radius;
}

void AutomationIconButtonState::setPointerInside(bool inside) {
    m_hovering = inside && m_configuration.isEnabled;
}

bool AutomationIconButtonState::press(QPointF point) {
    m_pressed = m_configuration.isEnabled && hits(point);
    return m_pressed;
}

bool AutomationIconButtonState::release(QPointF point) {
    const bool wasPressed = std::exchange(m_pressed, false);
    if (!wasPressed || !m_configuration.isEnabled || !hits(point)) {
        return false;
    }
    if (m_configuration.action) {
        m_configuration.action();
    }
    return true;
}

AutomationIconButtonStyle AutomationIconButtonState::style(const AppPalette& palette) const {
    AutomationIconButtonStyle style;
    style.isActive = m_configuration.isActive;
    style.isHovering = m_hovering;
    style.foregroundOverride = m_configuration.foregroundOverride;
    style.disabledForeground = m_configuration.disabledForeground;
    style.defaultForeground = palette.secondaryText;
    style.activeForeground = m_configuration.activeForeground.value_or(withOpacity(Qt::white, 0.95));
    style.activeBackground = m_configuration.activeBackground.value_or(palette.activeForeground);
    return style;
}

QRectF AutomationIconButtonState::symbolRect() const {
    const qreal side = m_configuration.iconSize;
    const qreal origin = (m_configuration.buttonSize - side) / 2;
    return QRectF(origin + m_configuration.iconOffset.width(), origin + m_configuration.iconOffset.height(),
                  side, side);
}

std::optional<QString> AutomationIconButtonState::toolTip() const {
    if (!m_configuration.usesSystemHelp) {
        return std::nullopt;
    }
    return m_configuration.help;
}

AutomationIconButton::AutomationIconButton(AutomationIconButtonConfiguration configuration, QWidget* parent)
    : QWidget(parent)
    , m_state(std::move(configuration)) {
    setAttribute(Qt::WA_Hover);
    applyConfiguration();
}

void AutomationIconButton::setConfiguration(AutomationIconButtonConfiguration configuration) {
    m_state.setConfiguration(std::move(configuration));
    applyConfiguration();
}

void AutomationIconButton::applyConfiguration() {
    const int side = qCeil(m_state.configuration().buttonSize);
    setFixedSize(side, side);
    setEnabled(m_state.configuration().isEnabled);
    // A tooltip takes text that looks like markup for rich text: the help is shown as written.
    const auto tip = m_state.toolTip();
    setToolTip(tip && !tip->isEmpty() ? Qt::convertFromPlainText(*tip) : QString());
    update();
}

QSize AutomationIconButton::sizeHint() const {
    const int side = qCeil(m_state.configuration().buttonSize);
    return {side, side};
}

void AutomationIconButton::paintEvent(QPaintEvent*) {
    const AppPalette& palette = appPaletteOf(this);
    const AutomationIconButtonStyle style = m_state.style(palette);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor circle = style.circleColor(m_state.isPressed(), palette.label());
    if (circle.alpha() > 0) {
        const qreal side = m_state.configuration().buttonSize;
        painter.setPen(Qt::NoPen);
        painter.setBrush(circle);
        painter.drawEllipse(QRectF(0, 0, side, side));
    }
    paintSymbol(painter, m_state.symbolRect(), m_state.configuration().systemName,
                style.symbolColor(m_state.isPressed(), palette.label()));
}

void AutomationIconButton::enterEvent(QEnterEvent*) {
    m_state.setPointerInside(true);
    update();
}

void AutomationIconButton::leaveEvent(QEvent*) {
    m_state.setPointerInside(false);
    update();
}

void AutomationIconButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_state.press(event->position())) {
        event->ignore();
        return;
    }
    update();
}

void AutomationIconButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // The action may remove this button.
    const QPointer<AutomationIconButton> self(this);
    m_state.release(event->position());
    if (self) {
        update();
    }
}

} // namespace mivo
