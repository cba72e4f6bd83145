#pragma once

#include <QWidget>

namespace mivo {

/// The pointer handling the painted buttons share: a hover flag (false until the pointer
/// enters), a press on the hit shape, and the activation when the press is released over it.
class ControlButton : public QWidget {
    Q_OBJECT
public:
    bool isHovering() const { return m_hovering; }
    bool isPressed() const { return m_pressed; }

protected:
    explicit ControlButton(QWidget* parent);

    /// Whether `point` (in the widget's coordinates) is on the hit shape; the whole rectangle
    /// unless a control says otherwise.
    virtual bool hits(QPointF point) const;
    /// Whether `point` is inside the widget's rectangle with corners of `radius`.
    bool roundedRectHits(QPointF point, qreal radius) const;
    /// Called after the hover or pressed flag changed; repaints by default.
    virtual void hoverChanged(bool hovering);
    virtual void pressChanged(bool pressed);
    /// The click. It may remove the control: nothing of it may be touched afterwards.
    virtual void activate() = 0;

    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_hovering = false;
    bool m_pressed = false;
};

} // namespace mivo
