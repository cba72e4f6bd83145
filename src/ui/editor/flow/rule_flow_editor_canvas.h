#pragma once

#include "model/document/automation_rule.h"
#include "model/schema/value_formatting.h"
#include "model/validation/rule_validation_result.h"
#include "ui/canvas/rule_flow_canvas.h"

#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>

namespace mivo {

class Clock;
class RuleFlowViewportState;
class RuleFlowZoomCanvas;
class RuleFlowZoomScrollView;

/// What the flow editor shows of the rule: the flow canvas in its zoom canvas. Cards,
/// connectors and add controls are drawn from the rule, a click on a card calls `selectNode`,
/// the canvas's own edits go back through `writeRule`, and every card's frame is reported to
/// the viewport state in document points after each layout. The editor handles presses on the
/// empty canvas itself (through the scroll view's viewport) and places its overlays over it.
class RuleFlowEditorCanvas final : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        AutomationRule rule;
        std::optional<QUuid> selectedNodeID;
        RuleValidationResult validationResult;
        RuleValueDisplayContext displayContext;
        /// The document keeps `inspectorWidth` more on the right for the drawer.
        bool reservesInspectorScrollSpace = false;
        qreal inspectorWidth = 290;
    };

    RuleFlowEditorCanvas(RuleFlowCanvas::Services services, RuleFlowViewportState& viewport, Clock& clock,
                         QWidget* parent = nullptr);

    void setInputs(const Inputs& inputs);
    RuleFlowZoomScrollView& scrollView() const;
    /// The width of the current rule's drawing at scale 1.
    qreal contentWidth() const;
    RuleFlowCanvas& canvas() const { return *m_canvas; }

    /// Called with a card's node when the user clicks it.
    std::function<void(const QUuid&)> selectNode;
    /// The canvas's own edits of the rule (inserting, deleting nodes) and its deselection.
    std::function<void(const AutomationRule&)> writeRule;
    std::function<void()> deselect;

protected:
    bool event(QEvent* event) override;

private:
    void reportNodeFrames();

    RuleFlowViewportState& m_viewport;
    RuleFlowZoomCanvas* m_zoomCanvas;
    RuleFlowCanvas* m_canvas;
};

} // namespace mivo
