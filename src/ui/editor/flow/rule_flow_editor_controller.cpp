#include "ui/editor/flow/rule_flow_editor_controller.h"

#include "model/json/json_coding.h"
#include "shared/analytics_tracker.h"
#include "ui/canvas/rule_flow_zoom_scroll_view.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

namespace mivo {

namespace RuleFlowNodeFocus {

qreal expectedViewportWidth(qreal viewportWidth, bool inspectorOpenAfter) {
    return inspectorOpenAfter ? std::max<qreal>(0, viewportWidth - inspectorWidth) : viewportWidth;
}

qreal expectedDocumentWidth(qreal viewportWidth, qreal contentWidth, qreal zoomScale) {
    return std::max({qreal(0), viewportWidth - 24, contentWidth * zoomScale}) + 24;
}

RuleFlowViewportFocusRequest request(int id, QRectF frame, qreal viewportWidth, qreal contentWidth,
                                     qreal zoomScale, bool inspectorOpening, bool inspectorOpenAfter) {
    const qreal expected = expectedViewportWidth(viewportWidth, inspectorOpening || inspectorOpenAfter);
    RuleFlowViewportFocusRequest made;
    made.id = id;
    made.rect = frame;
    made.margin = focusMargin;
    made.expectedViewportWidth = expected;
    made.expectedDocumentWidth = expectedDocumentWidth(viewportWidth, contentWidth, zoomScale);
    made.preferredViewportOriginShiftX = inspectorOpening ? (viewportWidth - expected) * 0.5 : 0;
    return made;
}

} // namespace RuleFlowNodeFocus

RuleFlowEditorController::RuleFlowEditorController(Inputs inputs, AnalyticsTracker& analytics,
                                                   QObject* parent)
    : QObject(parent)
    , m_inputs(std::move(inputs))
    , m_analytics(analytics) {}

bool RuleFlowEditorController::reservesInspectorScrollSpace() const {
    return m_inputs.isInspectorPresented() || m_retainsInspectorScrollSpace;
}

QString RuleFlowEditorController::ruleIDText() const { return uuidText(m_inputs.rule().id); }

void RuleFlowEditorController::handleNodeClick(QUuid nodeID, qreal viewportWidth) {
    const bool opening = !m_inputs.selectedNodeID().has_value();
    if (opening) {
        setRetainsInspectorScrollSpace(true);
    }
    const AutomationRule rule = m_inputs.rule();
    if (const RuleNode* node = rule.ruleData.findNode(nodeID)) {
        m_analytics.track(AnalyticsEvent::canvasClickNode,
                          TelemetryProperties{{QStringLiteral("rule_id"), uuidText(rule.id)},
                                              {QStringLiteral("node_id"), uuidText(nodeID)},
                                              {QStringLiteral("node_kind"), storedString(node->kind)}});
    }
    m_inputs.setSelectedNodeID(nodeID);
    focusViewport(nodeID, opening, true, viewportWidth);
}

void RuleFlowEditorController::closeComponentEditor(const std::optional<QString>& inputMethod) {
    const std::optional<QUuid> selected = m_inputs.selectedNodeID();
    if (!selected) {
        return;
    }
    if (inputMethod) {
        const AutomationRule rule = m_inputs.rule();
        if (const RuleNode* node = rule.ruleData.findNode(*selected)) {
            m_analytics.track(
                AnalyticsEvent::componentEditorClose,
                TelemetryProperties{{QStringLiteral("rule_id"), uuidText(rule.id)},
                                    {QStringLiteral("node_id"), uuidText(*selected)},
                                    {QStringLiteral("editor_kind"), storedString(node->kind)},
                                    {QStringLiteral("component_count"), qint64(node->instances.size())},
                                    {QStringLiteral("input_method"), *inputMethod}});
        }
    }
    m_inputs.setSelectedNodeID(std::nullopt);
    m_viewport.setFocusRequest(std::nullopt);
}

void RuleFlowEditorController::focusViewport(const QUuid& nodeID, bool inspectorOpening,
                                             bool clearsWhenUnmeasured, qreal viewportWidth) {
    const auto frame = m_viewport.nodeFrames().constFind(nodeID);
    if (frame == m_viewport.nodeFrames().constEnd()) {
        if (clearsWhenUnmeasured) {
            m_viewport.setFocusRequest(std::nullopt);
        }
        return;
    }
    m_viewport.setFocusRequestID(m_viewport.focusRequestID() + 1);
    const RuleFlowViewportFocusRequest request = RuleFlowNodeFocus::request(
        m_viewport.focusRequestID(), *frame, viewportWidth, m_inputs.contentWidth(), m_viewport.zoomScale(),
        inspectorOpening, m_inputs.isInspectorPresented());
    if (inspectorOpening) {
        // After the drawer's opening has been queued, so that it has its content by then.
        QMetaObject::invokeMethod(
            this, [this, nodeID, request] { applyDeferredFocusRequest(nodeID, request); },
            Qt::QueuedConnection);
        return;
    }
    m_viewport.setFocusRequest(request);
    m_viewport.controller().applyFocusRequest(request);
}

void RuleFlowEditorController::applyDeferredFocusRequest(const QUuid& nodeID,
                                                         const RuleFlowViewportFocusRequest& request) {
    if (m_inputs.selectedNodeID() != nodeID) {
        return;
    }
    if (RuleFlowZoomScrollView* view = m_viewport.controller().scrollView()) {
        view->recordsNextInspectorOriginShift = true;
    }
    m_viewport.setFocusRequest(request);
}

void RuleFlowEditorController::handleCanvasHover(bool hovering) {
    m_interaction.setIsHovering(hovering);
    updateCursor();
}

void RuleFlowEditorController::updateCursor(std::optional<bool> dragging) {
    const Qt::CursorShape shape =
        dragging.value_or(m_interaction.isDragging()) ? Qt::OpenHandCursor : Qt::ArrowCursor;
    if (shape != m_cursor) {
        m_cursor = shape;
        emit cursorShapeChanged();
    }
}

void RuleFlowEditorController::handleCanvasDragChanged(QSizeF translation) {
    if (!m_interaction.isDragging()) {
        m_interaction.setIsDragging(true);
        // A drag counts from where it began (a default QSizeF is −1 × −1, not zero).
        m_interaction.setDragTranslation(QSizeF(0, 0));
    }
    updateCursor(true);
    const QSizeF increment = translation - m_interaction.dragTranslation();
    m_interaction.setDragTranslation(translation);
    if (RuleFlowZoomScrollView* view = m_viewport.controller().scrollView()) {
        if (view->panBy(increment) && !m_interaction.didPanViewport()) {
            m_interaction.setDidPanViewport(true);
        }
    }
}

void RuleFlowEditorController::handleCanvasDragEnded() {
    if (m_interaction.didPanViewport()) {
        trackPan(QStringLiteral("drag"));
    }
    m_interaction.setDragTranslation(QSizeF(0, 0));
    m_interaction.setIsDragging(false);
    m_interaction.setDidPanViewport(false);
    updateCursor(false);
}

void RuleFlowEditorController::handleRuleStructureChange() {
    const std::optional<QUuid> selected = m_inputs.selectedNodeID();
    if (selected && !m_inputs.rule().ruleData.containsNode(*selected)) {
        m_inputs.setSelectedNodeID(std::nullopt);
        m_viewport.setFocusRequest(std::nullopt);
    }
}

void RuleFlowEditorController::handleInspectorPresentationChange(bool wasPresented, bool isPresented) {
    if (!wasPresented || isPresented) {
        return;
    }
    RuleFlowZoomScrollView* view = m_viewport.controller().scrollView();
    if (!view) {
        setRetainsInspectorScrollSpace(false);
        return;
    }
    view->recordsNextInspectorOriginShift = false;
    const QPointF origin = view->visibleOrigin();
    const qreal shift = view->inspectorOriginShiftX;
    view->inspectorOriginShiftX = 0;
    const qreal target = origin.x() - shift;
    QPointer<RuleFlowEditorController> self(this);
    view->animateTransition(target > 0 ? target : 0, origin.y(), [self] {
        if (self) {
            self->setRetainsInspectorScrollSpace(false);
        }
    });
}

void RuleFlowEditorController::handleRuleChange() {
    setRetainsInspectorScrollSpace(false);
    m_inputs.setSelectedNodeID(std::nullopt);
    m_viewport.resetForRuleChange();
}

void RuleFlowEditorController::resetViewport() {
    m_analytics.track(AnalyticsEvent::canvasClickResetViewport,
                      TelemetryProperties{{QStringLiteral("rule_id"), ruleIDText()}});
    m_viewport.setResetToken(m_viewport.resetToken() + 1);
}

void RuleFlowEditorController::trackPan(const QString& inputMethod) {
    m_analytics.track(AnalyticsEvent::canvasPan,
                      TelemetryProperties{{QStringLiteral("rule_id"), ruleIDText()},
                                          {QStringLiteral("input_method"), inputMethod}});
}

void RuleFlowEditorController::trackZoom(qreal fromScale, qreal toScale, const QString& inputMethod) {
    if (std::abs(fromScale - toScale) <= 0.001) {
        return;
    }
    m_analytics.track(AnalyticsEvent::canvasZoom,
                      TelemetryProperties{{QStringLiteral("rule_id"), ruleIDText()},
                                          {QStringLiteral("input_method"), inputMethod},
                                          {QStringLiteral("from_scale"), double(fromScale)},
                                          {QStringLiteral("to_scale"), double(toScale)}});
}

void RuleFlowEditorController::trackHelpTipDismissed() {
    m_analytics.track(AnalyticsEvent::canvasClickDismissHelpTip,
                      TelemetryProperties{{QStringLiteral("rule_id"), ruleIDText()}});
}

void RuleFlowEditorController::setRetainsInspectorScrollSpace(bool retains) {
    if (retains != m_retainsInspectorScrollSpace) {
        m_retainsInspectorScrollSpace = retains;
        emit retainsInspectorScrollSpaceChanged();
    }
}

} // namespace mivo
