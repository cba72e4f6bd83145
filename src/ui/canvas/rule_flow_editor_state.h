#pragma once

#include "platform/uuid_key.h"

#include <QHash>
#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <QUuid>
#include <memory>
#include <optional>

// What the canvas knows about its viewport and the pointer, for the lifetime of one flow editor,
// and the layout of the scrollable document around the scale-1 drawing. Every setter notifies
// only when the value differs from the stored one (NaN never equals anything). Main thread.

namespace mivo {

class RuleFlowViewportController;

/// A request to bring a rectangle of the document into view.
struct RuleFlowViewportFocusRequest {
    int id = 0;
    QRectF rect;
    qreal margin = 0;
    std::optional<qreal> expectedViewportWidth;
    std::optional<qreal> expectedDocumentWidth;
    qreal preferredViewportOriginShiftX = 0;

    friend bool operator==(const RuleFlowViewportFocusRequest&,
                           const RuleFlowViewportFocusRequest&) = default;
};

using RuleFlowNodeFrames = UuidHash<QRectF>;

/// Where the drawing sits in the document and how large the document is.
struct RuleFlowDocumentLayout {
    /// The scaled drawing's top-left corner in the document.
    QPointF drawingOrigin;
    QSizeF drawingSize;
    QSizeF documentSize;
};

namespace RuleFlowDocumentGeometry {

inline constexpr qreal sideMargin = 12;
inline constexpr qreal topPadding = 68;
inline constexpr qreal bottomPadding = 96;

/// The drawing of `contentSize` (at scale 1, its side margins included) scaled by
/// `effectiveScale`, centred when narrower than the viewport, with 12 points each side, 68 above,
/// 96 below and `inspectorWidth` more on the right while the drawer's room is kept.
RuleFlowDocumentLayout layout(QSizeF viewportSize, QSizeF contentSize, qreal effectiveScale,
                              bool reservesInspectorScrollSpace, qreal inspectorWidth);

} // namespace RuleFlowDocumentGeometry

class RuleFlowViewportState final : public QObject {
    Q_OBJECT
public:
    explicit RuleFlowViewportState(QObject* parent = nullptr);
    ~RuleFlowViewportState() override;

    /// The link to the canvas's scroll view (not observed); the zoom canvas points it at the
    /// view it shows, and it lives as long as this state.
    RuleFlowViewportController& controller() const { return *m_controller; }

    const RuleFlowNodeFrames& nodeFrames() const { return m_nodeFrames; }
    int resetToken() const { return m_resetToken; }
    QSizeF size() const { return m_size; }
    bool isResetAvailable() const { return m_isResetAvailable; }
    qreal zoomScale() const { return m_zoomScale; }
    int focusRequestID() const { return m_focusRequestID; }
    const std::optional<RuleFlowViewportFocusRequest>& focusRequest() const { return m_focusRequest; }
    const std::optional<RuleFlowNodeFrames>& pendingNodeFrames() const { return m_pendingNodeFrames; }
    bool schedulesNodeFrameUpdate() const { return m_schedulesNodeFrameUpdate; }

    void setNodeFrames(const RuleFlowNodeFrames& frames);
    void setResetToken(int token);
    void setSize(QSizeF size);
    void setIsResetAvailable(bool available);
    void setZoomScale(qreal scale);
    void setFocusRequestID(int id);
    void setFocusRequest(const std::optional<RuleFlowViewportFocusRequest>& request);
    void setPendingNodeFrames(const std::optional<RuleFlowNodeFrames>& frames);
    void setSchedulesNodeFrameUpdate(bool schedules);

    /// Takes the latest frame report; reports of one event-loop turn apply once, on the next.
    void scheduleNodeFrames(const RuleFlowNodeFrames& frames);
    /// Forgets the frames and the focus request of the previous rule.
    void resetForRuleChange();

signals:
    void nodeFramesChanged();
    void resetTokenChanged();
    void sizeChanged();
    void isResetAvailableChanged();
    void zoomScaleChanged();
    void focusRequestIDChanged();
    void focusRequestChanged();
    void pendingNodeFramesChanged();
    void schedulesNodeFrameUpdateChanged();

private:
    void applyPendingNodeFrames();

    RuleFlowNodeFrames m_nodeFrames;
    int m_resetToken = 0;
    QSizeF m_size;
    bool m_isResetAvailable = false;
    qreal m_zoomScale = 1.0;
    int m_focusRequestID = 0;
    std::optional<RuleFlowViewportFocusRequest> m_focusRequest;
    std::optional<RuleFlowNodeFrames> m_pendingNodeFrames;
    bool m_schedulesNodeFrameUpdate = false;
    std::unique_ptr<RuleFlowViewportController> m_controller;
};

class RuleFlowInteractionState final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    QSizeF dragTranslation() const { return m_dragTranslation; }
    bool isDragging() const { return m_isDragging; }
    bool didPanViewport() const { return m_didPanViewport; }
    bool isHovering() const { return m_isHovering; }

    void setDragTranslation(QSizeF translation);
    void setIsDragging(bool dragging);
    void setDidPanViewport(bool panned);
    void setIsHovering(bool hovering);

signals:
    void dragTranslationChanged();
    void isDraggingChanged();
    void didPanViewportChanged();
    void isHoveringChanged();

private:
    QSizeF m_dragTranslation;
    bool m_isDragging = false;
    bool m_didPanViewport = false;
    bool m_isHovering = false;
};

} // namespace mivo
