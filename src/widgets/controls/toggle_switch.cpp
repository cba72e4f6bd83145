#include "widgets/controls/toggle_switch.h"

#include "widgets/controls/keyboard_focus_ring.h"
#include "widgets/environment/ui_environment.h"

#include <QKeyEvent>
#include <QPainter>
#include <QtMath>

namespace mivo {

namespace {

constexpr qreal kKnobInset = 2;
constexpr std::chrono::milliseconds kKnobDuration{160};

} // namespace

QSizeF ToggleSwitchMetrics::trackSize(ControlSize size) {
    return size == ControlSize::small ? QSizeF(32, 18) : QSizeF(38, 22);
}

QRectF ToggleSwitchMetrics::knobRect(QRectF track, qreal progress) {
    const qreal diameter = track.height() - 2 * kKnobInset;
    const qreal travel = track.width() - 2 * kKnobInset - diameter;
    return {track.left() + kKnobInset + travel * std::clamp(progress, 0.0, 1.0), track.top() + kKnobInset,
            diameter, diameter};
}

ToggleSwitch::ToggleSwitch(ToggleSwitchMetrics::ControlSize size, QWidget* parent)
    : ControlButton(parent)
    , m_size(size)
    , m_knob(this, kKnobDuration) {
    setFocusPolicy(Qt::TabFocus);
    // The keyboard's ring follows the track's capsule.
    KeyboardFocusRing::setRadius(*this, ToggleSwitchMetrics::trackSize(size).height() / 2);
    setAccessibleDescription(QStringLiteral("switch"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ToggleSwitch::setOn(bool on) {
    if (m_on == on) {
        return;
    }
    m_on = on;
    m_knob.setOn(on);
    update();
}

QSize ToggleSwitch::sizeHint() const { return ToggleSwitchMetrics::trackSize(m_size).toSize(); }

void ToggleSwitch::activate() {
    if (isEnabled()) {
        emit toggled(!m_on);
    }
}

void ToggleSwitch::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        activate();
        return;
    }
    ControlButton::keyPressEvent(event);
}

void ToggleSwitch::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        update();
    }
    ControlButton::changeEvent(event);
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    const AppPalette palette = appPaletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) {
        painter.setOpacity(0.5);
    }
    const QSizeF size = ToggleSwitchMetrics::trackSize(m_size);
    const QRectF track(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    const qreal progress = m_knob.value();
    const QColor off = withOpacity(palette.secondaryText, palette.scheme == AppTheme::Dark ? 0.32 : 0.2);
    QColor fill = mixColors(off, palette.activeForeground, progress);
    if (isPressed()) {
        fill = fill.darker(108);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);

    const QRectF knob = ToggleSwitchMetrics::knobRect(track, progress);
    painter.setBrush(QColor(0, 0, 0, 30));
    painter.drawEllipse(knob.translated(0, 0.5).adjusted(-0.5, -0.5, 0.5, 0.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(knob);
}

} // namespace mivo
