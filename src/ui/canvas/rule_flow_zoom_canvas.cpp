#include "ui/canvas/rule_flow_zoom_canvas.h"

#include "ui/canvas/rule_flow_editor_state.h"
#include "ui/canvas/rule_flow_layout_metrics.h"
#include "ui/canvas/rule_flow_zoom_scroll_view.h"
#include "widgets/environment/ui_environment.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>

namespace mivo {

namespace {

constexpr qreal sizeTolerance = 0.5;
constexpr qreal scaleTolerance = 0.001;

// Runs `work` on the next event-loop turn, unless `owner` is gone by then.
template <typename Work> void onNextTurn(QObject* owner, Work work) {
    QMetaObject::invokeMethod(
        owner,
        [guard = QPointer<QObject>(owner), work = std::move(work)]() mutable {
            if (guard) {
                work();
            }
        },
        Qt::QueuedConnection);
}

} // namespace

RuleFlowZoomCanvas::RuleFlowZoomCanvas(Clock& clock, RuleFlowViewportState& state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_model(clock, std::max(0.001, state.zoomScale()))
    , m_scene(std::make_unique<QGraphicsScene>())
    , m_scrollView(new RuleFlowZoomScrollView(clock, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scrollView);
    // The drawing is the scene's one top-level item, so a spatial index could only ever name
    // that item; its cards are culled by their slots instead. Without an index, moving and
    // resizing the drawing's thousands of items costs no index upkeep.
    m_scene->setItemIndexMethod(QGraphicsScene::NoIndex);

    const qreal bound = state.zoomScale();
    m_model.resetScale(bound);
    m_model.setOnScaleChange([this] { refreshDocument(); });
    m_scrollView->setScene(m_scene.get());
    // Stored as it is: not held in range and not reported.
    m_scrollView->setZoomScaleSilently(bound);
    m_scrollView->setOnContentSizeChange([this](QSizeF visible) {
        // The document is laid out for the visible width: a resized canvas centres the drawing
        // anew and its scroll range follows.
        layoutDocument();
        reportViewportSize(visible);
    });
    m_scrollView->setOnViewportResetAvailabilityChange(
        [this](bool available) { reportResetAvailability(available); });
    m_scrollView->setOnZoomScaleChange([this](qreal scale) { handleZoomScaleChange(scale); });
    m_scrollView->lastResetToken = state.resetToken();
    state.controller().setScrollView(m_scrollView);
    applyEnvironment();

    connect(&state, &RuleFlowViewportState::zoomScaleChanged, this, &RuleFlowZoomCanvas::applyState);
    connect(&state, &RuleFlowViewportState::resetTokenChanged, this, &RuleFlowZoomCanvas::applyState);
    connect(&state, &RuleFlowViewportState::focusRequestChanged, this, &RuleFlowZoomCanvas::applyState);

    // A new canvas starts at zoom 1 with its top-left corner in view. It has not moved: its
    // scrollers stay hidden (else a drawer opened within the flash shows the knob of the room
    // it makes to scroll into, across the foot of the canvas).
    onNextTurn(this, [this] {
        layoutDocument();
        m_scrollView->resetViewport(false);
    });
}

RuleFlowZoomCanvas::~RuleFlowZoomCanvas() {
    if (m_state.controller().scrollView() == m_scrollView) {
        m_state.controller().setScrollView(nullptr);
    }
    // The view goes before the scene it shows.
    delete m_scrollView;
    m_scrollView = nullptr;
}

void RuleFlowZoomCanvas::setDrawing(QGraphicsItem* drawing, QSizeF contentSize) {
    if (m_drawing && m_drawing != drawing) {
        m_scene->removeItem(m_drawing);
        delete m_drawing;
    }
    m_drawing = drawing;
    if (drawing && drawing->scene() != m_scene.get()) {
        m_scene->addItem(drawing);
    }
    m_contentSize = contentSize;
    layoutDocument();
}

void RuleFlowZoomCanvas::setContentSize(QSizeF contentSize) {
    if (contentSize == m_contentSize) {
        return;
    }
    m_contentSize = contentSize;
    layoutDocument();
}

void RuleFlowZoomCanvas::setReservesInspectorScrollSpace(bool reserves, qreal inspectorWidth) {
    if (reserves == m_reservesInspectorScrollSpace && inspectorWidth == m_inspectorWidth) {
        return;
    }
    m_reservesInspectorScrollSpace = reserves;
    m_inspectorWidth = inspectorWidth;
    layoutDocument();
}

void RuleFlowZoomCanvas::setOnPanEnded(std::function<void(const QString&)> callback) {
    m_scrollView->setOnPanInteractionEnded(std::move(callback));
}

void RuleFlowZoomCanvas::setOnZoomEnded(std::function<void(qreal, qreal, const QString&)> callback) {
    m_scrollView->setOnZoomInteractionEnded(std::move(callback));
}

QPointF RuleFlowZoomCanvas::drawingPosition() const { return m_drawing ? m_drawing->pos() : QPointF(); }

void RuleFlowZoomCanvas::applyState() {
    if (m_applyingState) {
        return;
    }
    m_state.controller().setScrollView(m_scrollView);
    const qreal bound = m_state.zoomScale();
    if (std::abs(bound - m_model.effectiveScale()) > scaleTolerance) {
        // Changed outside the view: adopted as it is, without anchor or report.
        m_model.resetScale(bound);
        m_scrollView->setZoomScaleSilently(bound);
    }
    layoutDocument();
    if (m_state.resetToken() != m_scrollView->lastResetToken) {
        m_scrollView->lastResetToken = m_state.resetToken();
        m_model.resetScale(1.0);
        m_scrollView->resetViewport();
    }
    if (const auto& request = m_state.focusRequest()) {
        m_scrollView->applyPublishedFocusRequest(*request, &m_state.controller());
    }
}

void RuleFlowZoomCanvas::handleZoomScaleChange(qreal scale) {
    reportZoomScale(scale);
    m_model.setScale(scale);
    layoutDocument();
}

void RuleFlowZoomCanvas::reportViewportSize(QSizeF visible) {
    if (std::abs(visible.height() - m_state.size().height()) <= sizeTolerance) {
        return;
    }
    // Only the height: the editor takes the width from its own geometry.
    onNextTurn(
        this, [this, height = visible.height()] { m_state.setSize(QSizeF(m_state.size().width(), height)); });
}

void RuleFlowZoomCanvas::reportResetAvailability(bool available) {
    if (available == m_state.isResetAvailable()) {
        return;
    }
    onNextTurn(this, [this, available] { m_state.setIsResetAvailable(available); });
}

void RuleFlowZoomCanvas::reportZoomScale(qreal scale) {
    if (std::abs(scale - m_state.zoomScale()) <= scaleTolerance) {
        return;
    }
    onNextTurn(this, [this, scale] {
        m_applyingState = true;
        m_state.setZoomScale(scale);
        m_applyingState = false;
    });
}

void RuleFlowZoomCanvas::refreshDocument() {
    applyEnvironment();
    layoutDocument();
}

void RuleFlowZoomCanvas::applyEnvironment() {
    const UiEnvironment environment = UiEnvironment::of(m_scrollView)
                                          .withRuleFlowZoomScale(m_model.layoutScale())
                                          .withRuleFlowVisualZoomScale(m_model.visualScale());
    if (environment == UiEnvironment::of(m_scrollView)) {
        return;
    }
    UiEnvironment::set(*m_scrollView, environment);
}

void RuleFlowZoomCanvas::layoutDocument() {
    if (!m_scrollView) {
        return;
    }
    m_scrollView->setBackgroundBrush(appPaletteOf(m_scrollView).canvasBackground);
    const qreal scale = std::max(0.001, m_scrollView->zoomScale());
    const RuleFlowDocumentLayout document = RuleFlowDocumentGeometry::layout(
        m_scrollView->visibleSize(), m_contentSize, scale, m_reservesInspectorScrollSpace, m_inspectorWidth);
    // The view's transform zooms the scene; the document's lengths are zoomed ones.
    if (m_drawing) {
        m_drawing->setPos(document.drawingOrigin / scale +
                          QPointF(RuleFlowLayoutMetrics::canvasHorizontalPadding, 0));
    }
    m_scrollView->updateDocumentSize(document.documentSize / scale);
}

bool RuleFlowZoomCanvas::event(QEvent* event) {
    const bool result = QWidget::event(event);
    if (event->type() == UiEnvironment::changeEventType() && m_scrollView) {
        layoutDocument();
        if (m_onEnvironmentChange) {
            m_onEnvironmentChange();
        } else if (m_drawing) {
            m_drawing->update();
        }
    }
    return result;
}

} // namespace mivo
