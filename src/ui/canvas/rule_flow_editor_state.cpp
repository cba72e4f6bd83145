#include "ui/canvas/rule_flow_editor_state.h"

#include "ui/canvas/rule_flow_zoom_scroll_view.h"

#include <algorithm>

namespace mivo {

namespace {

// Exact comparison, as the values are written: NaN differs from everything, itself included.
bool same(qreal a, qreal b) { return a == b; }
bool same(QSizeF a, QSizeF b) { return a.width() == b.width() && a.height() == b.height(); }
template <typename T> bool same(const T& a, const T& b) { return a == b; }

template <typename Owner, typename T>
void assign(Owner* owner, T& field, const T& value, void (Owner::*signal)()) {
    if (same(field, value)) {
        return;
    }
    field = value;
    (owner->*signal)();
}

} // namespace

RuleFlowDocumentLayout RuleFlowDocumentGeometry::layout(QSizeF viewportSize, QSizeF contentSize,
                                                        qreal effectiveScale,
                                                        bool reservesInspectorScrollSpace,
                                                        qreal inspectorWidth) {
    const qreal s = effectiveScale;
    const QSizeF drawing(contentSize.width() * s, contentSize.height() * s);
    const qreal available = std::max(0.0, viewportSize.width() - 2 * sideMargin);
    const qreal leading = std::max(0.0, (available - drawing.width()) / 2);
    const qreal width = std::max(drawing.width(), available) + 2 * sideMargin +
                        (reservesInspectorScrollSpace ? inspectorWidth : 0);
    return {QPointF(sideMargin + leading, topPadding), drawing,
            QSizeF(width, drawing.height() + topPadding + bottomPadding)};
}

RuleFlowViewportState::RuleFlowViewportState(QObject* parent)
    : QObject(parent)
    , m_controller(std::make_unique<RuleFlowViewportController>()) {}

RuleFlowViewportState::~RuleFlowViewportState() = default;

void RuleFlowViewportState::setNodeFrames(const RuleFlowNodeFrames& frames) {
    assign(this, m_nodeFrames, frames, &RuleFlowViewportState::nodeFramesChanged);
}
void RuleFlowViewportState::setResetToken(int token) {
    assign(this, m_resetToken, token, &RuleFlowViewportState::resetTokenChanged);
}
void RuleFlowViewportState::setSize(QSizeF size) {
    assign(this, m_size, size, &RuleFlowViewportState::sizeChanged);
}
void RuleFlowViewportState::setIsResetAvailable(bool available) {
    assign(this, m_isResetAvailable, available, &RuleFlowViewportState::isResetAvailableChanged);
}
void RuleFlowViewportState::setZoomScale(qreal scale) {
    assign(this, m_zoomScale, scale, &RuleFlowViewportState::zoomScaleChanged);
}
void RuleFlowViewportState::setFocusRequestID(int id) {
    assign(this, m_focusRequestID, id, &RuleFlowViewportState::focusRequestIDChanged);
}
void RuleFlowViewportState::setFocusRequest(const std::optional<RuleFlowViewportFocusRequest>& request) {
    assign(this, m_focusRequest, request, &RuleFlowViewportState::focusRequestChanged);
}
void RuleFlowViewportState::setPendingNodeFrames(const std::optional<RuleFlowNodeFrames>& frames) {
    assign(this, m_pendingNodeFrames, frames, &RuleFlowViewportState::pendingNodeFramesChanged);
}
void RuleFlowViewportState::setSchedulesNodeFrameUpdate(bool schedules) {
    assign(this, m_schedulesNodeFrameUpdate, schedules,
           &RuleFlowViewportState::schedulesNodeFrameUpdateChanged);
}

void RuleFlowViewportState::scheduleNodeFrames(const RuleFlowNodeFrames& frames) {
    if (frames == m_nodeFrames) {
        return;
    }
    setPendingNodeFrames(frames);
    if (!m_schedulesNodeFrameUpdate) {
        setSchedulesNodeFrameUpdate(true);
        // Queued on this object: it does not run once the state is gone.
        QMetaObject::invokeMethod(
            this, [this] { applyPendingNodeFrames(); }, Qt::QueuedConnection);
    }
}

void RuleFlowViewportState::applyPendingNodeFrames() {
    setSchedulesNodeFrameUpdate(false);
    if (!m_pendingNodeFrames) {
        return;
    }
    const RuleFlowNodeFrames frames = *m_pendingNodeFrames;
    setPendingNodeFrames(std::nullopt);
    setNodeFrames(frames);
}

void RuleFlowViewportState::resetForRuleChange() {
    setFocusRequest(std::nullopt);
    setNodeFrames({});
    setPendingNodeFrames(std::nullopt);
    setSchedulesNodeFrameUpdate(false);
}

void RuleFlowInteractionState::setDragTranslation(QSizeF translation) {
    assign(this, m_dragTranslation, translation, &RuleFlowInteractionState::dragTranslationChanged);
}
void RuleFlowInteractionState::setIsDragging(bool dragging) {
    assign(this, m_isDragging, dragging, &RuleFlowInteractionState::isDraggingChanged);
}
void RuleFlowInteractionState::setDidPanViewport(bool panned) {
    assign(this, m_didPanViewport, panned, &RuleFlowInteractionState::didPanViewportChanged);
}
void RuleFlowInteractionState::setIsHovering(bool hovering) {
    assign(this, m_isHovering, hovering, &RuleFlowInteractionState::isHoveringChanged);
}

} // namespace mivo
