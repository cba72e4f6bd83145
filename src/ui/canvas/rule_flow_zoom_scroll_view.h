#pragma once

#include "platform/clock.h"
#include "ui/canvas/rule_flow_editor_state.h"

#include <QGraphicsView>
#include <QPointer>
#include <QVariantAnimation>
#include <functional>
#include <optional>

// The canvas's scroll view: a QGraphicsView over the scene laid out at scale 1, zoomed by its
// transform. Ctrl+wheel (Meta+wheel too) and a pinch zoom about the pointer within [0.55, 1.85];
// a plain wheel pans. It tells its owner the visible size, whether a reset would change
// anything, each new zoom scale, and the end of a pan or zoom (0.3 s after its last step, on the
// Clock). Other views pan it, reset it, slide it sideways and bring rectangles into view.
//
// Coordinates: "document" points are scene points times the zoom scale; the visible origin is
// the scroll position in document points, held within [0, document − visible] on each axis.
// Main thread.

namespace mivo {

/// The document point under the pointer at zoom 1 and the pointer's offset from the visible
/// origin: what a zoom keeps in place.
struct RuleFlowZoomAnchor {
    QPointF documentPoint;
    QPointF viewOffset;
};

namespace RuleFlowZoomGeometry {

inline constexpr qreal minimumZoomScale = 0.55;
inline constexpr qreal maximumZoomScale = 1.85;

/// The vertical scroll distance of a wheel event: a non-null pixel delta as it is, else wheel
/// notches (120 eighths of a degree each) times 10.
qreal scrollDeltaY(QPoint pixelDelta, QPoint angleDelta);
/// 1.003 to the power of `dy` held within [−40, 40]; none for |dy| ≤ 0.01.
std::optional<qreal> scrollZoomFactor(qreal dy);
/// The origin held within [0, max(0, document − visible)] on each axis.
QPointF clampedOrigin(QPointF origin, QSizeF documentSize, QSizeF visibleSize);
/// Whether a reset changes anything: a zoom more than 0.001 away from 1, or a (held) origin
/// more than half a point away from 0 on either axis.
bool isResetAvailable(qreal zoomScale, QPointF origin, QSizeF documentSize, QSizeF visibleSize);
/// Where a focus request moves the visible origin's x, at `origin` with `visibleWidth` and a
/// document `documentWidth` wide (the request's expected widths win where given).
qreal focusTargetX(const RuleFlowViewportFocusRequest& request, QPointF origin, qreal visibleWidth,
                   qreal documentWidth);

} // namespace RuleFlowZoomGeometry

class RuleFlowViewportController;

class RuleFlowZoomScrollView final : public QGraphicsView {
    Q_OBJECT
public:
    explicit RuleFlowZoomScrollView(Clock& clock, QWidget* parent = nullptr);
    ~RuleFlowZoomScrollView() override;

    qreal zoomScale() const { return m_zoomScale; }
    /// Takes a scale as it is (not held in range) with no anchor and no report.
    void setZoomScaleSilently(qreal scale);
    /// Sets the zoom, held within [0.55, 1.85]; false (and nothing else) when it moves by 0.001
    /// or less. The owner hears it before the anchor is kept.
    bool applyZoomScale(const std::optional<RuleFlowZoomAnchor>& anchor, qreal scale);
    /// Zoom 1 at the origin. The scrollers flash to show the move, unless `flashesScrollers` is
    /// false: a canvas that only starts there has moved nowhere.
    void resetViewport(bool flashesScrollers = true);
    /// Moves the visible origin against `translation`; false when that moves it by half a
    /// point or less on both axes, or there is no document.
    bool panBy(QSizeF translation);
    /// Scrolls to (x, y) at once; a horizontal move of more than half a point slides the
    /// drawing into place over 0.3 s. `completion` runs after the slide, and only for the latest
    /// transition; at once when nothing slides.
    void animateTransition(qreal x, qreal y, std::function<void()> completion = {});
    void scrollImmediately(qreal x, qreal y);
    /// The document's natural size in scene points; the scene rectangle is kept at least as
    /// large as the visible area at every zoom.
    void updateDocumentSize(QSizeF fittingSceneSize);

    bool hasDocument() const { return scene() != nullptr; }
    QPointF visibleOrigin() const;
    QSizeF visibleSize() const;
    /// The scrollable size in document points (zero without a document).
    QSizeF documentSize() const;
    bool isResetAvailable() const;

    /// The anchor for a pointer at `viewportPosition`; none without a document.
    std::optional<RuleFlowZoomAnchor> zoomAnchor(QPointF viewportPosition) const;
    /// After a zoom: brings the anchor's document point back under the pointer, as far as the
    /// scroll range lets it.
    void keepAnchor(const RuleFlowZoomAnchor& anchor);

    /// Steps 2 to 9 of bringing a rectangle into view (the controller's work, without its
    /// bookkeeping).
    void bringIntoView(const RuleFlowViewportFocusRequest& request);
    /// Applies a request published in the viewport state once per id: not when this view or
    /// `controller` already applied that id. True when it was applied.
    bool applyPublishedFocusRequest(const RuleFlowViewportFocusRequest& request,
                                    const RuleFlowViewportController* controller);

    // What the canvas remembers it applied, and the focus move recorded for the node editor's
    // drawer (set before a selection opens it; read and cleared when it closes).
    int lastResetToken = 0;
    std::optional<int> lastFocusRequestID;
    bool recordsNextInspectorOriginShift = false;
    qreal inspectorOriginShiftX = 0;

    void setOnContentSizeChange(std::function<void(QSizeF)> callback);
    void setOnViewportResetAvailabilityChange(std::function<void(bool)> callback) {
        m_onResetAvailability = std::move(callback);
    }
    void setOnZoomScaleChange(std::function<void(qreal)> callback) {
        m_onZoomScaleChange = std::move(callback);
    }
    void setOnPanInteractionEnded(std::function<void(const QString&)> callback) {
        m_onPanEnded = std::move(callback);
    }
    void setOnZoomInteractionEnded(std::function<void(qreal, qreal, const QString&)> callback) {
        m_onZoomEnded = std::move(callback);
    }

    /// The running slide of the latest transition (tests finish it); null when none runs.
    QVariantAnimation* viewportTransition() const;
    qreal slideOffset() const { return m_slideOffset; }

protected:
    void wheelEvent(QWheelEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;

private:
    void pinch(QPointF position, qreal magnification);
    void noteZoomInteraction(const QString& method, qreal startScale);
    void notePanInteraction(const QString& method);
    void finishZoomInteraction();
    void moveTo(QPointF origin);
    void reportResetAvailability();
    void flashScrollers();
    void applyDocumentRect();
    void setSlideOffset(qreal offset);

    Clock& m_clock;
    qreal m_zoomScale = 1.0;
    QSizeF m_fittingSceneSize;
    std::optional<qreal> m_zoomStartScale;
    std::optional<qreal> m_zoomEndScale;
    std::optional<QString> m_zoomInputMethod;
    ClockTimer m_panEnd;
    ClockTimer m_zoomEnd;
    ClockTimer m_flashEnd;
    bool m_scrollersShown = false;
    /// Set while the view moves without showing its scrollers.
    bool m_movesQuietly = false;
    qint64 m_viewportTransitionGeneration = 0;
    QPointer<QVariantAnimation> m_transition;
    qreal m_slideOffset = 0;
    std::function<void(QSizeF)> m_onContentSizeChange;
    std::function<void(bool)> m_onResetAvailability;
    std::function<void(qreal)> m_onZoomScaleChange;
    std::function<void(const QString&)> m_onPanEnded;
    std::function<void(qreal, qreal, const QString&)> m_onZoomEnded;
};

/// How the editor reaches the canvas's scroll view; the viewport state holds one and the zoom
/// canvas points it at its scroll view. Holds the view weakly.
class RuleFlowViewportController final {
public:
    void setScrollView(RuleFlowZoomScrollView* view) { m_scrollView = view; }
    RuleFlowZoomScrollView* scrollView() const { return m_scrollView; }
    /// The id of the last request applied through this controller.
    std::optional<int> lastHandledFocusRequestID() const { return m_lastHandledFocusRequestID; }

    /// Brings the request's rectangle into view. Without a scroll view nothing happens and the
    /// request is not recorded as handled.
    void applyFocusRequest(const RuleFlowViewportFocusRequest& request);

private:
    QPointer<RuleFlowZoomScrollView> m_scrollView;
    std::optional<int> m_lastHandledFocusRequestID;
};

} // namespace mivo
