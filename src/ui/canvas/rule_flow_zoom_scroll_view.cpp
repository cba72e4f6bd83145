#include "ui/canvas/rule_flow_zoom_scroll_view.h"

#include "widgets/controls/thin_scroller.h"
#include "widgets/environment/rule_flow_animation.h"

#include <QGraphicsEffect>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <utility>

namespace mivo {

namespace {

constexpr qreal positionTolerance = 0.5;
constexpr qreal scaleTolerance = 0.001;
constexpr std::chrono::milliseconds interactionEndDelay{300};
constexpr std::chrono::milliseconds scrollerFlashDuration{1000};

/// Draws the viewport `offset` points to the right of where it is; what the move uncovers
/// shows the view's background.
class RuleFlowSlideEffect final : public QGraphicsEffect {
public:
    using QGraphicsEffect::QGraphicsEffect;

    void setOffset(qreal offset) {
        m_offset = offset;
        update();
    }
    void setBackground(QBrush background) { m_background = std::move(background); }

protected:
    void draw(QPainter* painter) override {
        QPoint origin;
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &origin);
        painter->fillRect(QRectF(origin, pixmap.deviceIndependentSize()), m_background);
        painter->drawPixmap(QPointF(origin) + QPointF(m_offset, 0), pixmap);
    }

private:
    qreal m_offset = 0;
    QBrush m_background;
};

} // namespace

qreal RuleFlowZoomGeometry::scrollDeltaY(QPoint pixelDelta, QPoint angleDelta) {
    if (!pixelDelta.isNull()) {
        return pixelDelta.y();
    }
    return angleDelta.y() / 120.0 * 10;
}

std::optional<qreal> RuleFlowZoomGeometry::scrollZoomFactor(qreal dy) {
    if (std::abs(dy) <= 0.01) {
        return std::nullopt;
    }
    return std::pow(1.003, std::clamp(dy, -40.0, 40.0));
}

QPointF RuleFlowZoomGeometry::clampedOrigin(QPointF origin, QSizeF documentSize, QSizeF visibleSize) {
    return {std::clamp(origin.x(), 0.0, std::max(0.0, documentSize.width() - visibleSize.width())),
            std::clamp(origin.y(), 0.0, std::max(0.0, documentSize.height() - visibleSize.height()))};
}

bool RuleFlowZoomGeometry::isResetAvailable(qreal zoomScale, QPointF origin, QSizeF documentSize,
                                            QSizeF visibleSize) {
    const QPointF held = clampedOrigin(origin, documentSize, visibleSize);
    return std::abs(zoomScale - 1) > scaleTolerance || std::abs(held.x()) > positionTolerance ||
           std::abs(held.y()) > positionTolerance;
}

qreal RuleFlowZoomGeometry::focusTargetX(const RuleFlowViewportFocusRequest& request, QPointF origin,
                                         qreal visibleWidth, qreal documentWidth) {
    const qreal w = std::min(visibleWidth, request.expectedViewportWidth.value_or(visibleWidth));
    const qreal d = request.expectedDocumentWidth.value_or(documentWidth);
    const qreal half = w * 0.5 - 1;
    // A rectangle always fits between the margins of a viewport at least 2 points wide.
    const qreal margin = std::min(request.margin, half > 0 ? half : 0.0);
    const qreal maxX = std::max(0.0, d - w);
    qreal x = origin.x() + request.preferredViewportOriginShiftX;
    if (request.rect.right() > x + w - margin) {
        x = request.rect.right() - (w - margin);
    }
    // Wider than the room between the margins: its left side wins, at the left margin. (Measured
    // from the moved origin; from the first one a wide rectangle's left side could stay cut off.)
    if (request.rect.left() < x + margin) {
        x = request.rect.left() - margin;
    }
    return std::min(x > 0 ? x : 0.0, maxX);
}

RuleFlowZoomScrollView::RuleFlowZoomScrollView(Clock& clock, QWidget* parent)
    : QGraphicsView(parent)
    , m_clock(clock) {
    // The view keeps its own anchor; Qt's anchors would move the scene under it on every zoom.
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setResizeAnchor(QGraphicsView::NoAnchor);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The thin scrollers are drawn over the whole viewport; partial updates would smear them.
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
}

RuleFlowZoomScrollView::~RuleFlowZoomScrollView() {
    // No report arrives once the canvas is gone.
    m_panEnd.stop();
    m_zoomEnd.stop();
    m_flashEnd.stop();
}

void RuleFlowZoomScrollView::setOnContentSizeChange(std::function<void(QSizeF)> callback) {
    m_onContentSizeChange = std::move(callback);
    if (m_onContentSizeChange) {
        m_onContentSizeChange(visibleSize());
    }
}

void RuleFlowZoomScrollView::setZoomScaleSilently(qreal scale) {
    m_zoomScale = scale;
    setTransform(QTransform::fromScale(scale, scale));
    applyDocumentRect();
}

bool RuleFlowZoomScrollView::applyZoomScale(const std::optional<RuleFlowZoomAnchor>& anchor, qreal scale) {
    const qreal clamped =
        std::clamp(scale, RuleFlowZoomGeometry::minimumZoomScale, RuleFlowZoomGeometry::maximumZoomScale);
    if (std::abs(clamped - m_zoomScale) <= scaleTolerance) {
        return false;
    }
    m_zoomScale = clamped;
    setTransform(QTransform::fromScale(clamped, clamped));
    applyDocumentRect();
    // The owner may size the document here; the anchor below sees the new size.
    if (m_onZoomScaleChange) {
        m_onZoomScaleChange(clamped);
    }
    if (anchor) {
        keepAnchor(*anchor);
    }
    return true;
}

void RuleFlowZoomScrollView::resetViewport(bool flashesScrollers) {
    const bool wasQuiet = std::exchange(m_movesQuietly, !flashesScrollers);
    applyZoomScale(std::nullopt, 1.0);
    moveTo(QPointF(0, 0));
    m_movesQuietly = wasQuiet;
    reportResetAvailability();
    if (flashesScrollers) {
        flashScrollers();
    }
}

bool RuleFlowZoomScrollView::panBy(QSizeF translation) {
    if (!hasDocument()) {
        return false;
    }
    const QPointF origin = visibleOrigin();
    const QPointF target = RuleFlowZoomGeometry::clampedOrigin(
        origin - QPointF(translation.width(), translation.height()), documentSize(), visibleSize());
    if (std::abs(target.x() - origin.x()) <= positionTolerance &&
        std::abs(target.y() - origin.y()) <= positionTolerance) {
        return false;
    }
    moveTo(target);
    reportResetAvailability();
    flashScrollers();
    return true;
}

void RuleFlowZoomScrollView::scrollImmediately(qreal x, qreal y) {
    moveTo(QPointF(x, y));
    reportResetAvailability();
    flashScrollers();
}

void RuleFlowZoomScrollView::animateTransition(qreal x, qreal y, std::function<void()> completion) {
    const qreal dx = x - visibleOrigin().x();
    if (std::abs(dx) <= positionTolerance || !hasDocument()) {
        scrollImmediately(x, y);
        if (completion) {
            completion();
        }
        return;
    }
    const qint64 generation = ++m_viewportTransitionGeneration;
    if (m_transition) {
        // The earlier transition ends here; its completion never runs.
        m_transition->stop();
        delete m_transition;
    }
    // The origin takes its target at once, so every later read sees it; only the drawing
    // slides, from dx to the right back into place.
    scrollImmediately(x, y);
    auto* animation = new QVariantAnimation(this);
    m_transition = animation;
    animation->setStartValue(dx);
    animation->setEndValue(0.0);
    animation->setDuration(int(ruleFlowEaseOutDuration.count()));
    animation->setEasingCurve(ruleFlowEaseOut());
    connect(animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setSlideOffset(value.toReal()); });
    connect(animation, &QVariantAnimation::finished, this,
            [this, animation, generation, completion = std::move(completion)] {
                animation->deleteLater();
                if (generation != m_viewportTransitionGeneration) {
                    return;
                }
                setSlideOffset(0);
                if (completion) {
                    completion();
                }
            });
    setSlideOffset(dx);
    animation->start();
}

void RuleFlowZoomScrollView::setSlideOffset(qreal offset) {
    m_slideOffset = offset;
    auto* effect = static_cast<RuleFlowSlideEffect*>(viewport()->graphicsEffect());
    if (offset == 0) {
        if (effect) {
            viewport()->setGraphicsEffect(nullptr);
        }
        return;
    }
    if (!effect) {
        effect = new RuleFlowSlideEffect(viewport());
        effect->setBackground(backgroundBrush().style() == Qt::NoBrush ? palette().base()
                                                                       : backgroundBrush());
        viewport()->setGraphicsEffect(effect);
    }
    effect->setOffset(offset);
}

QVariantAnimation* RuleFlowZoomScrollView::viewportTransition() const { return m_transition; }

void RuleFlowZoomScrollView::updateDocumentSize(QSizeF fittingSceneSize) {
    m_fittingSceneSize = fittingSceneSize;
    applyDocumentRect();
}

void RuleFlowZoomScrollView::applyDocumentRect() {
    if (!scene() || m_fittingSceneSize.isEmpty()) {
        return;
    }
    // Never smaller than the visible area, so the background fills it at every zoom.
    const qreal s = std::max(0.001, m_zoomScale);
    const QSizeF visible = visibleSize();
    const QSizeF target(std::max(m_fittingSceneSize.width(), visible.width() / s),
                        std::max(m_fittingSceneSize.height(), visible.height() / s));
    const QSizeF current = sceneRect().size();
    if (std::abs(current.width() - target.width()) * s > positionTolerance ||
        std::abs(current.height() - target.height()) * s > positionTolerance ||
        sceneRect().topLeft() != QPointF()) {
        setSceneRect(QRectF(QPointF(0, 0), target));
    }
}

QPointF RuleFlowZoomScrollView::visibleOrigin() const {
    // The scene rectangle starts at 0 and is aligned top-left: the scroll values are the origin.
    return {qreal(horizontalScrollBar()->value()), qreal(verticalScrollBar()->value())};
}

QSizeF RuleFlowZoomScrollView::visibleSize() const { return QSizeF(viewport()->size()); }

QSizeF RuleFlowZoomScrollView::documentSize() const {
    return hasDocument() ? sceneRect().size() * m_zoomScale : QSizeF();
}

bool RuleFlowZoomScrollView::isResetAvailable() const {
    return RuleFlowZoomGeometry::isResetAvailable(m_zoomScale, visibleOrigin(), documentSize(),
                                                  visibleSize());
}

std::optional<RuleFlowZoomAnchor> RuleFlowZoomScrollView::zoomAnchor(QPointF viewportPosition) const {
    if (!hasDocument()) {
        return std::nullopt;
    }
    const QPointF point = visibleOrigin() + viewportPosition;
    return RuleFlowZoomAnchor{point / std::max(0.001, m_zoomScale), viewportPosition};
}

void RuleFlowZoomScrollView::keepAnchor(const RuleFlowZoomAnchor& anchor) {
    if (!hasDocument()) {
        return;
    }
    moveTo(anchor.documentPoint * m_zoomScale - anchor.viewOffset);
}

void RuleFlowZoomScrollView::moveTo(QPointF origin) {
    const QPointF held = RuleFlowZoomGeometry::clampedOrigin(origin, documentSize(), visibleSize());
    horizontalScrollBar()->setValue(qRound(held.x()));
    verticalScrollBar()->setValue(qRound(held.y()));
}

void RuleFlowZoomScrollView::bringIntoView(const RuleFlowViewportFocusRequest& request) {
    const QPointF origin = visibleOrigin();
    const qreal target =
        RuleFlowZoomGeometry::focusTargetX(request, origin, visibleSize().width(), documentSize().width());
    const qreal dx = target - origin.x();
    if (recordsNextInspectorOriginShift) {
        inspectorOriginShiftX = dx;
        recordsNextInspectorOriginShift = false;
    }
    if (std::abs(dx) > positionTolerance) {
        animateTransition(target, origin.y());
    }
}

bool RuleFlowZoomScrollView::applyPublishedFocusRequest(const RuleFlowViewportFocusRequest& request,
                                                        const RuleFlowViewportController* controller) {
    if (lastFocusRequestID == request.id ||
        (controller && controller->lastHandledFocusRequestID() == request.id)) {
        return false;
    }
    lastFocusRequestID = request.id;
    if (hasDocument()) {
        bringIntoView(request);
    }
    return true;
}

void RuleFlowZoomScrollView::wheelEvent(QWheelEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (modifiers & (Qt::ControlModifier | Qt::MetaModifier)) {
        const std::optional<qreal> factor = RuleFlowZoomGeometry::scrollZoomFactor(
            RuleFlowZoomGeometry::scrollDeltaY(event->pixelDelta(), event->angleDelta()));
        if (factor) {
            const qreal old = m_zoomScale;
            if (applyZoomScale(zoomAnchor(event->position()), *factor * old)) {
                noteZoomInteraction(QStringLiteral("keyboard_shortcut"), old);
            }
            reportResetAvailability();
            flashScrollers();
            event->accept();
            return;
        }
    }
    const QPointF before = visibleOrigin();
    QGraphicsView::wheelEvent(event);
    if (visibleOrigin() != before) {
        notePanInteraction(QStringLiteral("scroll"));
    }
}

bool RuleFlowZoomScrollView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            pinch(gesture->position(), gesture->value());
            return true;
        }
    }
    return QGraphicsView::viewportEvent(event);
}

void RuleFlowZoomScrollView::pinch(QPointF position, qreal magnification) {
    const qreal old = m_zoomScale;
    if (applyZoomScale(zoomAnchor(position), (magnification + 1) * old)) {
        noteZoomInteraction(QStringLiteral("gesture"), old);
    }
    reportResetAvailability();
    flashScrollers();
}

void RuleFlowZoomScrollView::noteZoomInteraction(const QString& method, qreal startScale) {
    if (m_zoomInputMethod != method) {
        // Another input method starts a new interaction.
        m_zoomStartScale = startScale;
        m_zoomInputMethod = method;
    } else if (!m_zoomStartScale) {
        m_zoomStartScale = startScale;
    }
    m_zoomEndScale = m_zoomScale;
    // The callback as set now, like the report it belongs to.
    m_zoomEnd = m_clock.startTimer(interactionEndDelay, [this, callback = m_onZoomEnded] {
        if (!m_zoomStartScale || !m_zoomEndScale || !m_zoomInputMethod) {
            return;
        }
        const qreal start = *m_zoomStartScale;
        const qreal end = *m_zoomEndScale;
        const QString method = *m_zoomInputMethod;
        m_zoomStartScale.reset();
        m_zoomEndScale.reset();
        m_zoomInputMethod.reset();
        if (callback) {
            callback(start, end, method);
        }
    });
}

void RuleFlowZoomScrollView::notePanInteraction(const QString& method) {
    m_panEnd = m_clock.startTimer(interactionEndDelay, [callback = m_onPanEnded, method] {
        if (callback) {
            callback(method);
        }
    });
}

void RuleFlowZoomScrollView::resizeEvent(QResizeEvent* event) {
    QGraphicsView::resizeEvent(event);
    applyDocumentRect();
    if (m_onContentSizeChange) {
        m_onContentSizeChange(visibleSize());
    }
    reportResetAvailability();
}

void RuleFlowZoomScrollView::scrollContentsBy(int dx, int dy) {
    QGraphicsView::scrollContentsBy(dx, dy);
    reportResetAvailability();
    if (!m_movesQuietly) {
        flashScrollers();
    }
}

void RuleFlowZoomScrollView::reportResetAvailability() {
    if (m_onResetAvailability) {
        m_onResetAvailability(isResetAvailable());
    }
}

void RuleFlowZoomScrollView::flashScrollers() {
    m_scrollersShown = true;
    viewport()->update();
    m_flashEnd = m_clock.startTimer(scrollerFlashDuration, [this] {
        m_scrollersShown = false;
        viewport()->update();
    });
}

void RuleFlowZoomScrollView::drawForeground(QPainter* painter, const QRectF& rect) {
    QGraphicsView::drawForeground(painter, rect);
    if (!m_scrollersShown) {
        return;
    }
    // The overlay scrollers, in the viewport's own coordinates.
    const QSizeF area = visibleSize();
    const QSizeF document = documentSize();
    const QPointF origin = visibleOrigin();
    const std::optional<QRectF> vertical =
        ThinScrollerMetrics::knob(area, area.height(), origin.y(), document.height());
    // The horizontal knob is the vertical one of the transposed area, transposed back.
    const std::optional<QRectF> horizontal =
        ThinScrollerMetrics::knob(area.transposed(), area.width(), origin.x(), document.width());
    painter->save();
    painter->resetTransform();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    QColor knob = palette().color(QPalette::WindowText);
    knob.setAlphaF(0.28);
    painter->setBrush(knob);
    if (vertical) {
        painter->drawRoundedRect(*vertical, 1, 1);
    }
    if (horizontal) {
        painter->drawRoundedRect(
            QRectF(horizontal->y(), horizontal->x(), horizontal->height(), horizontal->width()), 1, 1);
    }
    painter->restore();
}

void RuleFlowViewportController::applyFocusRequest(const RuleFlowViewportFocusRequest& request) {
    if (!m_scrollView) {
        return;
    }
    m_lastHandledFocusRequestID = request.id;
    if (m_scrollView->hasDocument()) {
        m_scrollView->bringIntoView(request);
    }
}

} // namespace mivo
