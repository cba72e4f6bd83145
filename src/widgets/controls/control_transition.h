#pragma once

#include <QObject>
#include <QVariantAnimation>
#include <chrono>

namespace mivo {

/// A look that moves between rest (0) and on (1) with an ease-out curve, repainting its
/// widget on every step. Starts at rest.
class ControlTransition final : public QObject {
    Q_OBJECT
public:
    ControlTransition(QWidget* widget, std::chrono::milliseconds duration);

    /// Moves towards on (true) or rest (false) from where the look stands now.
    void setOn(bool on);
    /// 0 at rest, 1 on.
    qreal value() const { return m_value; }
    /// How long a change from one end to the other takes.
    std::chrono::milliseconds duration() const { return m_duration; }
    bool isRunning() const { return m_animation.state() == QAbstractAnimation::Running; }

private:
    QWidget* m_widget;
    std::chrono::milliseconds m_duration;
    QVariantAnimation m_animation;
    qreal m_value = 0;
    bool m_on = false;
};

/// The linear mix of two colours, components and alpha, at `fraction` of the way to `to`.
QColor mixColors(const QColor& from, const QColor& to, qreal fraction);

} // namespace mivo
