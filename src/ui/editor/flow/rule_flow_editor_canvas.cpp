#include "ui/editor/flow/rule_flow_editor_canvas.h"

#include "ui/canvas/rule_flow_editor_state.h"
#include "ui/canvas/rule_flow_zoom_canvas.h"
#include "ui/canvas/rule_flow_zoom_scroll_view.h"
#include "widgets/environment/ui_environment.h"

#include <QVBoxLayout>

namespace mivo {

RuleFlowEditorCanvas::RuleFlowEditorCanvas(RuleFlowCanvas::Services services, RuleFlowViewportState& viewport,
                                           Clock& clock, QWidget* parent)
    : QWidget(parent)
    , m_viewport(viewport)
    , m_zoomCanvas(new RuleFlowZoomCanvas(clock, viewport, this))
    , m_canvas(new RuleFlowCanvas(services)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_zoomCanvas);
    m_zoomCanvas->setDrawing(m_canvas, m_canvas->contentSize());
    m_canvas->setOnSelectNode([this](const QUuid& nodeID) {
        if (selectNode) {
            selectNode(nodeID);
        }
    });
    m_canvas->setOnSelectionChanged([this](std::optional<QUuid> nodeID) {
        if (!nodeID && deselect) {
            deselect();
        }
    });
    m_canvas->setOnRuleChanged([this](const AutomationRule& rule) {
        if (writeRule) {
            writeRule(rule);
        }
    });
    connect(m_canvas, &RuleFlowCanvas::contentSizeChanged, this, [this](QSizeF size) {
        m_zoomCanvas->setContentSize(size);
        reportNodeFrames();
    });
    connect(&m_viewport, &RuleFlowViewportState::zoomScaleChanged, this,
            &RuleFlowEditorCanvas::reportNodeFrames);
}

RuleFlowZoomScrollView& RuleFlowEditorCanvas::scrollView() const { return m_zoomCanvas->scrollView(); }

qreal RuleFlowEditorCanvas::contentWidth() const { return m_canvas->contentSize().width(); }

void RuleFlowEditorCanvas::setInputs(const Inputs& inputs) {
    // The rule last: the canvas draws its first pass when the rule arrives, with the rest in.
    m_canvas->setDisplayContext(inputs.displayContext);
    m_canvas->setValidationResult(inputs.validationResult);
    m_canvas->setSelectedNodeID(inputs.selectedNodeID);
    m_canvas->setRule(inputs.rule);
    m_zoomCanvas->setReservesInspectorScrollSpace(inputs.reservesInspectorScrollSpace, inputs.inspectorWidth);
    reportNodeFrames();
}

void RuleFlowEditorCanvas::reportNodeFrames() {
    // Cards report in document points: scene points at the current zoom.
    const qreal scale = m_viewport.zoomScale();
    RuleFlowNodeFrames frames = m_canvas->nodeFrames();
    for (QRectF& frame : frames) {
        frame = QRectF(frame.topLeft() * scale, frame.size() * scale);
    }
    m_viewport.scheduleNodeFrames(frames);
}

bool RuleFlowEditorCanvas::event(QEvent* event) {
    if (event->type() == UiEnvironment::changeEventType()) {
        m_canvas->environmentChanged();
    }
    return QWidget::event(event);
}

} // namespace mivo
