#pragma once

#include "model/document/automation_rule.h"
#include "model/schema/value_formatting.h"
#include "model/validation/rule_validation_result.h"

#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>

class QGraphicsScene;

namespace mivo {

class Clock;
class RuleFlowViewportState;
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
};

/// Makes the canvas of one flow editor on its viewport state.
using RuleFlowEditorCanvasFactory =
    std::function<RuleFlowEditorCanvas*(RuleFlowViewportState& viewport, Clock& clock, QWidget* parent)>;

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

private:
    void rebuild();

    RuleFlowViewportState& m_viewport;
    RuleFlowZoomScrollView* m_view;
    QGraphicsScene* m_scene;
    Inputs m_inputs;
    QHash<QUuid, QRectF> m_frames;
    QSizeF m_contentSize;
};

} // namespace mivo
