#include "widgets/controls/control_transition.h"

#include <QColor>
#include <QWidget>

namespace mivo {

ControlTransition::ControlTransition(QWidget* widget, std::chrono::milliseconds duration)
    : QObject(widget)
    , m_widget(widget)
    , m_duration(duration) {
    m_animation.setDuration(int(duration.count()));
    m_animation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_value = value.toReal();
        m_widget->update();
    });
}

void ControlTransition::setOn(bool on) {
    if (on == m_on) {
        return;
    }
    m_on = on;
    m_animation.stop();
    // Like the look it follows, each change takes the whole duration from where it stands.
    m_animation.setStartValue(m_value);
    m_animation.setEndValue(on ? 1.0 : 0.0);
    if (!m_widget->isVisible()) {
        m_value = on ? 1.0 : 0.0;
        m_widget->update();
        return;
    }
    m_animation.start();
}

QColor mixColors(const QColor& from, const QColor& to, qreal fraction) {
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    const auto mix = [fraction](float x, float y) {
        return x + (y - x) * float(fraction);
    };
    return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()),
                            mix(a.alphaF(), b.alphaF()));
}

} // namespace mivo
