#pragma once

#include "model/document/automation_rule.h"
#include "model/schema/value_formatting.h"
#include "model/validation/rule_validation_result.h"
#include "ui/canvas/rule_flow_canvas.h"

#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>

class QGraphicsScene;

namespace mivo {

class Clock;
class RuleFlowViewportState;
class RuleFlowZoomCanvas;
class RuleFlowZoomScrollView;

/// What the flow editor shows of the rule: a zoomable drawing of its tree in the canvas's
/// scroll view, whose cards report their frames to the viewport state and call `selectNode`
/// when clicked. The editor handles presses on the empty canvas itself (through the scroll
/// view's viewport) and places its overlays over the canvas.
class RuleFlowEditorCanvas : public QWidget {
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

    using QWidget::QWidget;

    virtual void setInputs(const Inputs& inputs) = 0;
    virtual RuleFlowZoomScrollView& scrollView() const = 0;
    /// The width of the current rule's drawing at scale 1.
    virtual qreal contentWidth() const = 0;

    /// Called with a card's node when the user clicks it.
    std::function<void(const QUuid&)> selectNode;
    /// The canvas's own edits of the rule (inserting, deleting nodes) and its deselection.
    std::function<void(const AutomationRule&)> writeRule;
    std::function<void()> deselect;
};

/// Makes the canvas of one flow editor on its viewport state.
using RuleFlowEditorCanvasFactory =
    std::function<RuleFlowEditorCanvas*(RuleFlowViewportState& viewport, Clock& clock, QWidget* parent)>;

/// The flow canvas in its zoom canvas: cards, connectors and add controls drawn from the
/// rule, edits written back through `writeRule`, every card's frame reported to the viewport
/// state in document points after each layout.
class RuleFlowZoomEditorCanvas final : public RuleFlowEditorCanvas {
    Q_OBJECT
public:
    RuleFlowZoomEditorCanvas(RuleFlowCanvas::Services services, RuleFlowViewportState& viewport, Clock& clock,
                             QWidget* parent = nullptr);

    void setInputs(const Inputs& inputs) override;
    RuleFlowZoomScrollView& scrollView() const override;
    qreal contentWidth() const override;
    RuleFlowCanvas& canvas() const { return *m_canvas; }

protected:
    bool event(QEvent* event) override;

private:
    void reportNodeFrames();

    RuleFlowViewportState& m_viewport;
    RuleFlowZoomCanvas* m_zoomCanvas;
    RuleFlowCanvas* m_canvas;
};

/// A plain canvas: a card per node (its title), laid out in rows by depth, each child row
/// centred under its parent. It stands in until the full flow canvas is plugged in, and serves
/// tests that need cards with known frames.
class RuleFlowPlainCanvas final : public RuleFlowEditorCanvas {
    Q_OBJECT
public:
    static constexpr qreal cardWidth = 260;
    static constexpr qreal cardHeight = 64;
    static constexpr qreal slotSpacing = 20;
    static constexpr qreal sideMargin = 56;
    static constexpr qreal rowSpacing = 44;

    RuleFlowPlainCanvas(RuleFlowViewportState& viewport, Clock& clock, QWidget* parent = nullptr);

    void setInputs(const Inputs& inputs) override;
    RuleFlowZoomScrollView& scrollView() const override { return *m_view; }
    qreal contentWidth() const override { return m_contentSize.width(); }

    /// Each node's card frame in the drawing (scale 1).
    const QHash<QUuid, QRectF>& cardFrames() const { return m_frames; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();

    RuleFlowViewportState& m_viewport;
    RuleFlowZoomScrollView* m_view;
    QGraphicsScene* m_scene;
    Inputs m_inputs;
    QHash<QUuid, QRectF> m_frames;
    QSizeF m_contentSize;
    bool m_rebuildPending = false;
};

} // namespace mivo
