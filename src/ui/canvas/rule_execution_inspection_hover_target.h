#pragma once

#include <QGraphicsObject>
#include <QList>
#include <QRectF>
#include <QUuid>
#include <functional>
#include <optional>

// While the canvas inspects a past run, a preview row reacts to the pointer over its text lines:
// hovering shows the step's explanation and a click opens the run's log. The card below the row
// selects its node on a click of its own. These two pieces let both live together.

namespace mivo {

/// One per node card: which preview item, if any, claims the pointer. The rows write it, the
/// card's click reads it and leaves a claimed click alone. Not observed. Main thread.
struct RuleFlowNodeInteractionGate {
    std::optional<QUuid> hoveredPreviewItemID;
};

/// Reports the pointer entering and leaving a set of rectangles (its own coordinates) and a
/// click made inside them, without taking a mouse button: the press and release still reach the
/// item beneath (the card, `pressTarget`), which it watches through a scene event filter while
/// it hovers or a press made while hovering is pending. A point on a rectangle's minimum edge is
/// inside, on its maximum edge outside. The click is reported on the next event-loop turn after
/// the release; a release after the pointer left the rectangles is no click. Main thread.
class RuleExecutionInspectionHoverTarget final : public QGraphicsObject {
    Q_OBJECT
public:
    /// `pressTarget` receives the presses under this item; it must share the scene.
    RuleExecutionInspectionHoverTarget(QGraphicsItem* pressTarget, QGraphicsItem* parent = nullptr);
    ~RuleExecutionInspectionHoverTarget() override;

    /// Applies new fields. Disabling ends a hover (`hoverChanged(false)` once) and a pending press;
    /// in every case the hover is tested again, on the next turn, at the pointer's place, so
    /// rectangles that move under a resting pointer start or end hovering.
    void update(bool enabled, QList<QRectF> frames, std::function<void(bool)> hoverChanged,
                std::function<void()> click);
    void setSize(QSizeF size);

    bool isEnabled() const { return m_enabled; }
    bool isHovering() const { return m_hovering; }
    bool isTrackingClick() const { return m_trackingClick; }
    bool watchesPresses() const { return m_filterInstalled; }
    const QList<QRectF>& hoverFrames() const { return m_frames; }
    bool contains(QPointF point) const;

    /// Tests the hover at the pointer's place now (also what the next turn after `update` does).
    void refreshHover();

    QRectF boundingRect() const override;
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    bool sceneEventFilter(QGraphicsItem* watched, QEvent* event) override;

private:
    void setHovering(bool hovering);
    void watchPresses(bool watch);
    void syncFilter();
    /// The pointer in this item's coordinates, when a visible view shows the scene.
    std::optional<QPointF> pointerPosition() const;

    QGraphicsItem* m_pressTarget;
    QSizeF m_size;
    bool m_enabled = false;
    QList<QRectF> m_frames;
    bool m_hovering = false;
    bool m_trackingClick = false;
    bool m_watching = false;
    bool m_filtering = false;
    bool m_filterInstalled = false;
    std::function<void(bool)> m_hoverChanged;
    std::function<void()> m_click;
};

} // namespace mivo
