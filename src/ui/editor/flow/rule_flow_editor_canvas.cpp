#include "ui/editor/flow/rule_flow_editor_canvas.h"

#include "ui/canvas/rule_flow_editor_state.h"
#include "ui/canvas/rule_flow_zoom_scroll_view.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/system_font.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSimpleTextItem>
#include <QPainter>
#include <QVBoxLayout>

namespace mivo {

namespace {

/// One card: selects its node on a click.
class PlainCardItem final : public QGraphicsRectItem {
public:
    PlainCardItem(QRectF frame, const RuleNode& node, bool selected, const AppPalette& palette,
                  std::function<void()> click)
        : QGraphicsRectItem(frame)
        , m_click(std::move(click)) {
        setAcceptedMouseButtons(Qt::LeftButton);
        setBrush(node.kind == RuleNodeKind::trigger     ? palette.triggerBackground
                 : node.kind == RuleNodeKind::condition ? palette.conditionBackground
                                                        : palette.actionBackground);
        setPen(QPen(selected ? palette.selectionBorder : palette.border, selected ? 2 : 1));
        auto* title = new QGraphicsSimpleTextItem(node.title, this);
        title->setFont(systemFont(13, QFont::DemiBold));
        title->setBrush(palette.primaryText);
        title->setPos(frame.topLeft() + QPointF(14, 12));
    }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override {
        if (rect().contains(event->pos()) && m_click) {
            m_click();
        }
    }

private:
    std::function<void()> m_click;
};

/// The width of a node's subtree: its card or its children side by side, whichever is wider.
qreal subtreeWidth(const RuleNode& node) {
    qreal children = 0;
    for (const RuleNode& child : node.children) {
        children += subtreeWidth(child) + (children > 0 ? RuleFlowPlainCanvas::slotSpacing : 0);
    }
    return std::max(RuleFlowPlainCanvas::cardWidth, children);
}

void place(const RuleNode& node, qreal left, qreal top, QHash<QUuid, QRectF>& frames) {
    const qreal width = subtreeWidth(node);
    frames.insert(node.id, QRectF(left + (width - RuleFlowPlainCanvas::cardWidth) / 2, top,
                                  RuleFlowPlainCanvas::cardWidth, RuleFlowPlainCanvas::cardHeight));
    qreal childrenWidth = 0;
    for (const RuleNode& child : node.children) {
        childrenWidth += subtreeWidth(child) + (childrenWidth > 0 ? RuleFlowPlainCanvas::slotSpacing : 0);
    }
    qreal x = left + (width - childrenWidth) / 2;
    const qreal childTop = top + RuleFlowPlainCanvas::cardHeight + RuleFlowPlainCanvas::rowSpacing;
    for (const RuleNode& child : node.children) {
        place(child, x, childTop, frames);
        x += subtreeWidth(child) + RuleFlowPlainCanvas::slotSpacing;
    }
}

} // namespace

RuleFlowPlainCanvas::RuleFlowPlainCanvas(RuleFlowViewportState& viewport, Clock& clock, QWidget* parent)
    : RuleFlowEditorCanvas(parent)
    , m_viewport(viewport)
    , m_view(new RuleFlowZoomScrollView(clock, this))
    , m_scene(new QGraphicsScene(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    m_view->setScene(m_scene);
    m_viewport.controller().setScrollView(m_view);
    m_view->setOnZoomScaleChange([this](qreal scale) { m_viewport.setZoomScale(scale); });
    m_view->setOnViewportResetAvailabilityChange(
        [this](bool available) { m_viewport.setIsResetAvailable(available); });
    connect(&m_viewport, &RuleFlowViewportState::resetTokenChanged, this, [this] {
        m_view->lastResetToken = m_viewport.resetToken();
        m_view->resetViewport();
    });
    connect(&m_viewport, &RuleFlowViewportState::focusRequestChanged, this, [this] {
        if (const auto& request = m_viewport.focusRequest()) {
            m_view->applyPublishedFocusRequest(*request, &m_viewport.controller());
        }
    });
}

void RuleFlowPlainCanvas::setInputs(const Inputs& inputs) {
    m_inputs = inputs;
    rebuild();
}

void RuleFlowPlainCanvas::rebuild() {
    m_scene->clear();
    QHash<QUuid, QRectF> frames;
    const RuleNode& root = m_inputs.rule.ruleData;
    place(root, sideMargin, 0, frames);
    qreal bottom = 0;
    for (const QRectF& frame : std::as_const(frames)) {
        bottom = std::max(bottom, frame.bottom());
    }
    m_contentSize = QSizeF(subtreeWidth(root) + 2 * sideMargin, bottom);
    m_frames = frames;

    const AppPalette palette = UiEnvironment::of(this).palette();
    m_scene->setBackgroundBrush(palette.canvasBackground);
    const RuleFlowDocumentLayout layout =
        RuleFlowDocumentGeometry::layout(m_view->visibleSize(), m_contentSize, 1,
                                         m_inputs.reservesInspectorScrollSpace, m_inputs.inspectorWidth);
    RuleFlowNodeFrames documentFrames;
    for (auto frame = frames.cbegin(); frame != frames.cend(); ++frame) {
        const QRectF placed = frame.value().translated(layout.drawingOrigin);
        documentFrames.insert(frame.key(), placed);
        const RuleNode* node = root.findNode(frame.key());
        const QUuid id = frame.key();
        m_scene->addItem(new PlainCardItem(placed, *node, m_inputs.selectedNodeID == id, palette, [this, id] {
            if (selectNode) {
                selectNode(id);
            }
        }));
    }
    m_view->updateDocumentSize(layout.documentSize);
    m_viewport.scheduleNodeFrames(documentFrames);
}

} // namespace mivo
