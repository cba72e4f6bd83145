#pragma once

#include "model/document/automation_rule.h"
#include "ui/canvas/rule_flow_editor_state.h"

#include <QObject>
#include <QSizeF>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

namespace mivo {

class AnalyticsTracker;

/// Where a newly selected node's card should come into view: the viewport the drawer will leave
/// and the document width it will have then.
namespace RuleFlowNodeFocus {

inline constexpr qreal inspectorWidth = 290;
inline constexpr qreal focusMargin = 28;

/// The visible width once the drawer is open: W − 290 (never below 0) when it is open or
/// opening, else W.
qreal expectedViewportWidth(qreal viewportWidth, bool inspectorOpenAfter);
/// max(0, W − 24, C × z) + 24 for a drawing C wide at scale 1 shown at zoom z.
qreal expectedDocumentWidth(qreal viewportWidth, qreal contentWidth, qreal zoomScale);
/// The request for a card at `frame`; an opening drawer asks for half its width of shift.
RuleFlowViewportFocusRequest request(int id, QRectF frame, qreal viewportWidth, qreal contentWidth,
                                     qreal zoomScale, bool inspectorOpening, bool inspectorOpenAfter);

} // namespace RuleFlowNodeFocus

/// The flow editor's behaviour apart from its widgets: selecting and deselecting nodes from the
/// canvas, bringing a selected card into view beside the drawer, panning by dragging the empty
/// canvas, keeping the selection and the drawer's room in step with the rule, and the canvas's
/// usage events. It owns the viewport and interaction state of one editor.
///
/// Main thread. The deferred half of a focus is a queued call on this object.
class RuleFlowEditorController final : public QObject {
    Q_OBJECT
public:
    /// What the editor pane hands the flow editor.
    struct Inputs {
        std::function<AutomationRule()> rule;
        std::function<std::optional<QUuid>()> selectedNodeID;
        /// Writing a node opens it in the drawer; writing none closes the drawer.
        std::function<void(std::optional<QUuid>)> setSelectedNodeID;
        std::function<bool()> isInspectorPresented;
        /// The width of the current rule's drawing at scale 1.
        std::function<qreal()> contentWidth;
    };

    RuleFlowEditorController(Inputs inputs, AnalyticsTracker& analytics, QObject* parent = nullptr);

    RuleFlowViewportState& viewport() { return m_viewport; }
    RuleFlowInteractionState& interaction() { return m_interaction; }
    bool retainsInspectorScrollSpace() const { return m_retainsInspectorScrollSpace; }
    /// The document keeps the drawer's room while the drawer is open and until the scroll-back
    /// after it closed has finished.
    bool reservesInspectorScrollSpace() const;
    /// The cursor the canvas background shows.
    Qt::CursorShape cursorShape() const { return m_cursor; }

    /// A click on a node's card in a viewport `viewportWidth` wide. The id is a copy: selecting
    /// rebuilds the canvas that reported the click.
    void handleNodeClick(QUuid nodeID, qreal viewportWidth);
    /// Ends the selection; with an input method (a click on the empty canvas) it is reported.
    void closeComponentEditor(const std::optional<QString>& inputMethod);
    void focusViewport(const QUuid& nodeID, bool inspectorOpening, bool clearsWhenUnmeasured,
                       qreal viewportWidth);

    void handleCanvasHover(bool hovering);
    void updateCursor(std::optional<bool> dragging = std::nullopt);
    /// `translation`: how far the pointer moved since the drag began.
    void handleCanvasDragChanged(QSizeF translation);
    void handleCanvasDragEnded();

    /// The rule's tree changed: a selection whose node is gone ends.
    void handleRuleStructureChange();
    /// The drawer opened or closed; on closing the canvas scrolls back by the shift it made
    /// for the drawer and then gives the room up.
    void handleInspectorPresentationChange(bool wasPresented, bool isPresented);
    /// Another rule is shown: its viewport starts afresh.
    void handleRuleChange();

    void resetViewport();
    void trackPan(const QString& inputMethod);
    void trackZoom(qreal fromScale, qreal toScale, const QString& inputMethod);
    void trackHelpTipDismissed();

signals:
    void retainsInspectorScrollSpaceChanged();
    void cursorShapeChanged();

private:
    void applyDeferredFocusRequest(const QUuid& nodeID, const RuleFlowViewportFocusRequest& request);
    void setRetainsInspectorScrollSpace(bool retains);
    QString ruleIDText() const;

    Inputs m_inputs;
    AnalyticsTracker& m_analytics;
    RuleFlowViewportState m_viewport;
    RuleFlowInteractionState m_interaction;
    bool m_retainsInspectorScrollSpace = false;
    Qt::CursorShape m_cursor = Qt::ArrowCursor;
};

} // namespace mivo
