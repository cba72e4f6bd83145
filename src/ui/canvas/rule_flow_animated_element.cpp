#include "ui/canvas/rule_flow_animated_element.h"

#include "widgets/environment/rule_flow_animation.h"

#include <QGraphicsScene>
#include <QPainterPath>
#include <algorithm>

namespace mivo {

std::optional<QRectF> RuleFlowMotionNamespace::frame(const QString& motionID) const {
    const auto found = m_frames.constFind(motionID);
    return found == m_frames.constEnd() ? std::nullopt : std::optional(*found);
}

RuleFlowAnimatedElement::Configuration
RuleFlowAnimatedElement::itemSlot(QString layoutSignature, std::optional<QString> motionID,
                                  RuleFlowMotionNamespace* layoutNamespace, qreal width, qreal height,
                                  qreal trailingSpacing, bool clipsContent, bool animatesAppearance,
                                  bool animatesLayoutOnAppear, qreal initialScale) {
    Configuration configuration;
    configuration.layoutSignature = std::move(layoutSignature);
    configuration.motionID = std::move(motionID);
    configuration.layoutNamespace = layoutNamespace;
    configuration.initialProgress = animatesAppearance ? 0 : 1;
    configuration.targetProgress = 1;
    configuration.width = width;
    configuration.height = height;
    configuration.trailingSpacing = trailingSpacing;
    configuration.clipsContent = clipsContent;
    configuration.animatesLayoutProgress = animatesLayoutOnAppear;
    configuration.animatesOpacity = true;
    configuration.scaleFrom = std::min(initialScale, 1.0);
    configuration.scaleTo = 1;
    return configuration;
}

RuleFlowAnimatedElement::Configuration
RuleFlowAnimatedElement::connector(QString layoutSignature, std::optional<QString> motionID,
                                   RuleFlowMotionNamespace* layoutNamespace) {
    Configuration configuration;
    configuration.layoutSignature = std::move(layoutSignature);
    configuration.motionID = std::move(motionID);
    configuration.layoutNamespace = layoutNamespace;
    configuration.clipsContent = true;
    return configuration;
}

QVariantAnimation* RuleFlowAnimatedElement::easedAnimation(QObject* owner) {
    auto* animation = new QVariantAnimation(owner);
    animation->setDuration(int(ruleFlowEaseOutDuration.count()));
    animation->setEasingCurve(ruleFlowEaseOut());
    connect(animation, &QVariantAnimation::finished, animation, &QObject::deleteLater);
    return animation;
}

RuleFlowAnimatedElement::RuleFlowAnimatedElement(Configuration configuration, QGraphicsItem* content,
                                                 QGraphicsItem* parent)
    : QGraphicsObject(parent)
    , m_configuration(std::move(configuration))
    , m_content(content)
    , m_progress(m_configuration.initialProgress)
    , m_shown{m_configuration.width.value_or(0), m_configuration.height.value_or(0),
              m_configuration.trailingSpacing} {
    if (m_content) {
        m_content->setParentItem(this);
        m_content->setPos(0, 0);
    }
    applyFlags();
    applyContentLook();
    if (m_progress != m_configuration.targetProgress) {
        // Not in the middle of the pass that made the element: on the next turn.
        QMetaObject::invokeMethod(
            this,
            [this] {
                auto* animation = easedAnimation(this);
                m_appearance = animation;
                animation->setStartValue(m_progress);
                animation->setEndValue(m_configuration.targetProgress);
                connect(animation, &QVariantAnimation::valueChanged, this,
                        [this](const QVariant& value) { setProgress(value.toReal()); });
                animation->start();
            },
            Qt::QueuedConnection);
    }
}

QSizeF RuleFlowAnimatedElement::outerSize() const {
    if (!isFramed()) {
        return {};
    }
    const qreal f = m_configuration.animatesLayoutProgress ? m_progress : 1;
    return {(m_shown.width + m_shown.trailingSpacing) * f, m_shown.height * f};
}

void RuleFlowAnimatedElement::applyFlags() {
    // Without a frame there is nothing to clip to, and nothing holds the content. A frame that
    // grows with the appearance is smaller than the content it shows meanwhile.
    setFlag(QGraphicsItem::ItemClipsChildrenToShape, m_configuration.clipsContent && isFramed());
    setFlag(QGraphicsItem::ItemContainsChildrenInShape,
            isFramed() && !m_configuration.animatesLayoutProgress);
}

void RuleFlowAnimatedElement::setProgress(qreal progress) {
    prepareGeometryChange();
    m_progress = progress;
    applyContentLook();
    update();
}

void RuleFlowAnimatedElement::applyContentLook() {
    if (!m_content) {
        return;
    }
    const qreal p = m_progress;
    const QRectF frame = isFramed() ? QRectF(0, 0, m_shown.width, m_shown.height) : m_content->boundingRect();
    m_content->setTransformOriginPoint(frame.center());
    m_content->setScale(m_configuration.scaleFrom +
                        (m_configuration.scaleTo - m_configuration.scaleFrom) * p);
    m_content->setOpacity(m_configuration.animatesOpacity ? p : 1);
}

void RuleFlowAnimatedElement::setShownSignature(const LayoutAnimationSignature& signature) {
    prepareGeometryChange();
    m_shown = signature;
    applyContentLook();
    update();
}

void RuleFlowAnimatedElement::setSize(std::optional<qreal> width, std::optional<qreal> height,
                                      qreal trailingSpacing) {
    if (!m_resize && width == m_configuration.width && height == m_configuration.height &&
        trailingSpacing == m_configuration.trailingSpacing &&
        m_shown == LayoutAnimationSignature{width.value_or(0), height.value_or(0), trailingSpacing}) {
        // A layout pass that leaves the element as it is: nothing to move or repaint.
        return;
    }
    const LayoutAnimationSignature from = m_shown;
    m_configuration.width = width;
    m_configuration.height = height;
    m_configuration.trailingSpacing = trailingSpacing;
    applyFlags();
    const LayoutAnimationSignature to{width.value_or(0), height.value_or(0), trailingSpacing};
    if (m_resize) {
        m_resize->stop();
        delete m_resize;
    }
    if (!isFramed() || from == to) {
        setShownSignature(to);
        return;
    }
    auto* animation = easedAnimation(this);
    m_resize = animation;
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    connect(animation, &QVariantAnimation::valueChanged, this, [this, from, to](const QVariant& value) {
        const qreal t = value.toReal();
        setShownSignature({from.width + (to.width - from.width) * t,
                           from.height + (to.height - from.height) * t,
                           from.trailingSpacing + (to.trailingSpacing - from.trailingSpacing) * t});
    });
    animation->start();
}

void RuleFlowAnimatedElement::place(QPointF position) {
    // In the drawing's own coordinates (its top-level item's): the document moving the whole
    // drawing, when the viewport is sized or the zoom changes, makes nothing travel.
    const QGraphicsItem* drawing = parentItem() ? parentItem()->topLevelItem() : nullptr;
    const QPointF target = drawing ? parentItem()->mapToItem(drawing, position) : position;
    const RuleFlowMotionNamespace* space = m_configuration.layoutNamespace;
    std::optional<QRectF> previous;
    if (space && m_configuration.motionID) {
        previous = space->frame(*m_configuration.motionID);
        m_configuration.layoutNamespace->record(*m_configuration.motionID, QRectF(target, outerSize()));
    }
    if (m_travel) {
        m_travel->stop();
        delete m_travel;
    }
    if (!previous || previous->topLeft() == target) {
        setPos(position);
        return;
    }
    const QPointF start =
        drawing ? parentItem()->mapFromItem(drawing, previous->topLeft()) : previous->topLeft();
    auto* animation = easedAnimation(this);
    m_travel = animation;
    animation->setStartValue(start);
    animation->setEndValue(position);
    connect(animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setPos(value.toPointF()); });
    setPos(start);
    animation->start();
}

QRectF RuleFlowAnimatedElement::boundingRect() const {
    const QRectF frame(QPointF(0, 0), outerSize());
    return isFramed() ? frame.marginsAdded(m_configuration.contentOverflow) : frame;
}

QPainterPath RuleFlowAnimatedElement::shape() const {
    QPainterPath path;
    path.addRect(QRectF(QPointF(0, 0), outerSize()));
    return path;
}

void RuleFlowAnimatedElement::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) {}

} // namespace mivo
