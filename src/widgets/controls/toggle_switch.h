#pragma once

#include "widgets/controls/control_button.h"
#include "widgets/controls/control_transition.h"

#include <QRectF>
#include <QSizeF>

namespace mivo {

/// The geometry of a switch: a capsule track with a round knob that sits at the leading end
/// while off and at the trailing end while on.
struct ToggleSwitchMetrics {
    enum class ControlSize { regular, small };

    static QSizeF trackSize(ControlSize size);
    /// The knob inside a track of `track`, `progress` of the way from off (0) to on (1).
    static QRectF knobRect(QRectF track, qreal progress);
};

/// A painted on/off switch (Qt Widgets has none), tinted `activeForeground` while on.
///
/// It shows the value its owner sets and never changes it by itself: a click (or Space while
/// focused) only emits `toggled` with the value asked for, so that a switch backed by a slow
/// operation keeps showing the real state until the owner publishes it. Disabled, it draws at
/// half opacity and takes no clicks.
class ToggleSwitch final : public ControlButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(ToggleSwitchMetrics::ControlSize size = ToggleSwitchMetrics::ControlSize::regular,
                          QWidget* parent = nullptr);

    bool isOn() const { return m_on; }
    /// Shows `on`; the knob slides when the switch is visible.
    void setOn(bool on);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    /// The user asked for `on` (the opposite of what is shown).
    void toggled(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void activate() override;

private:
    ToggleSwitchMetrics::ControlSize m_size;
    bool m_on = false;
    ControlTransition m_knob;
};

} // namespace mivo
