#pragma once

#include "platform/clock.h"
#include "ui/canvas/rule_flow_zoom_scale_model.h"

#include <QPointer>
#include <QSizeF>
#include <QWidget>
#include <functional>
#include <memory>

class QGraphicsItem;
class QGraphicsScene;

// Where the flow editor puts the canvas: the zoomable scroll view over a scene that holds the
// drawing, glued to the editor's viewport state. The scroll view's zoom is split by the scale
// model into a layout and a visual scale, which the drawing reads from the environment. The
// visible height, the reset availability and the zoom scale go back into the viewport state on
// the next event-loop turn (never while the view reports them); the state's reset token and
// focus request come the other way. A new canvas starts at zoom 1 at the origin whatever the
// state's zoom was. The document is laid out for the visible width, again on every resize, so the
// drawing stays centred while it fits and its whole width stays scrollable when it does not.
// Main thread.

namespace mivo {

class RuleFlowViewportState;
class RuleFlowZoomScrollView;

class RuleFlowZoomCanvas final : public QWidget {
    Q_OBJECT
public:
    /// `state` must outlive the canvas.
    RuleFlowZoomCanvas(Clock& clock, RuleFlowViewportState& state, QWidget* parent = nullptr);
    ~RuleFlowZoomCanvas() override;

    RuleFlowZoomScrollView& scrollView() const { return *m_scrollView; }
    QGraphicsScene& scene() const { return *m_scene; }
    const RuleFlowZoomScaleModel& scaleModel() const { return m_model; }

    /// Shows `drawing` (taken into the scene, owned by it) whose laid-out size at scale 1,
    /// side margins included, is `contentSize`. Replaces an earlier drawing.
    void setDrawing(QGraphicsItem* drawing, QSizeF contentSize);
    QGraphicsItem* drawing() const { return m_drawing; }
    /// The drawing's size changed (an edit); the document follows.
    void setContentSize(QSizeF contentSize);
    QSizeF contentSize() const { return m_contentSize; }
    /// Keeps `inspectorWidth` of room on the right of the document while the node editor's
    /// drawer may cover it.
    void setReservesInspectorScrollSpace(bool reserves, qreal inspectorWidth);

    /// The end of a pan (its input method) and of a zoom (start scale, end scale, input method).
    void setOnPanEnded(std::function<void(const QString&)> callback);
    void setOnZoomEnded(std::function<void(qreal, qreal, const QString&)> callback);

    /// Called when the environment above the canvas changes (a run shown, the palette), for
    /// the drawing to refresh (`RuleFlowCanvas::environmentChanged`).
    void setOnEnvironmentChange(std::function<void()> callback) {
        m_onEnvironmentChange = std::move(callback);
    }

    /// Where the drawing's top-left corner sits in the scene.
    QPointF drawingPosition() const;

protected:
    bool event(QEvent* event) override;

private:
    /// Applies the state's zoom (when changed from outside), reset token and focus request.
    void applyState();
    void handleZoomScaleChange(qreal scale);
    void reportViewportSize(QSizeF visible);
    void reportResetAvailability(bool available);
    void reportZoomScale(qreal scale);
    /// Passes the scales to the drawing and sizes the document around it.
    void refreshDocument();
    void layoutDocument();
    void applyEnvironment();

    RuleFlowViewportState& m_state;
    RuleFlowZoomScaleModel m_model;
    std::unique_ptr<QGraphicsScene> m_scene;
    RuleFlowZoomScrollView* m_scrollView;
    QGraphicsItem* m_drawing = nullptr;
    QSizeF m_contentSize;
    bool m_reservesInspectorScrollSpace = false;
    qreal m_inspectorWidth = 0;
    // Set while a reported scale is written back: the state's change is then not one from
    // outside.
    bool m_applyingState = false;
    std::function<void()> m_onEnvironmentChange;
};

} // namespace mivo
