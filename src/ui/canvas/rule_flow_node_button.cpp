#include "ui/canvas/rule_flow_node_button.h"

#include "ui/canvas/rule_flow_glyphs.h"
#include "ui/canvas/rule_flow_node_pieces.h"
#include "ui/canvas/rule_flow_styles.h"
#include "ui/canvas/rule_flow_text_metrics.h"
#include "widgets/controls/elided_line.h"
#include "widgets/environment/rule_flow_animation.h"
#include "widgets/theme/symbols.h"
#include "widgets/theme/system_font.h"

#include <QFontMetricsF>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <cmath>

namespace mivo {

namespace {

constexpr qreal kPadding = 11;
constexpr qreal kIcon = 19;
constexpr qreal kIconGap = 7;
constexpr qreal kTagGap = 6;
constexpr qreal kTagTrailingSpace = 23;
constexpr qreal kTitleGap = 5;
constexpr qreal kDeleteSide = 18;
constexpr qreal kDeleteInset = 5;

qreal headerHeight() { return std::max<qreal>(RuleFlowTextMetrics::titleLineHeight(), kIcon); }

QFont titleFont() { return systemFont(15, QFont::DemiBold); }

/// A soft shadow below `card`: a few widening, fainter copies of the card shape. The copies are
/// drawn once into an image of the device's pixels per card size, shadow and scale.
void paintCardShadow(QPainter& painter, const QRectF& card, const AppShadowStyle& shadow) {
    const QTransform device = painter.deviceTransform();
    const qreal scale = std::hypot(device.m11(), device.m12());
    if (scale <= 0) {
        return;
    }
    const qreal reach = shadow.radius / 2;
    const QRectF area = card.adjusted(-reach, -reach + shadow.y, reach, reach + shadow.y);
    const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6")
                            .arg(card.width())
                            .arg(card.height())
                            .arg(quint64(shadow.color.rgba64()), 0, 16)
                            .arg(shadow.radius)
                            .arg(shadow.y)
                            .arg(scale);
    static QHash<QString, QImage> images;
    auto found = images.constFind(key);
    if (found == images.constEnd()) {
        QImage image(QSizeF(area.size() * scale).toSize().expandedTo(QSize(1, 1)),
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter imagePainter(&image);
            imagePainter.setRenderHint(QPainter::Antialiasing);
            imagePainter.scale(scale, scale);
            imagePainter.translate(-area.topLeft());
            imagePainter.setPen(Qt::NoPen);
            const int steps = 4;
            for (int i = steps; i >= 1; --i) {
                QColor color = shadow.color;
                color.setAlphaF(color.alphaF() / (steps + 1));
                const qreal grow = shadow.radius * i / steps / 2;
                imagePainter.setBrush(color);
                imagePainter.drawPath(RuleFlowStyles::nodeBackgroundPath(
                    card.adjusted(-grow, -grow + shadow.y, grow, grow + shadow.y)));
            }
        }
        image.setDevicePixelRatio(scale);
        if (images.size() >= 64) {
            images.clear();
        }
        found = images.insert(key, image);
    }
    painter.drawImage(area.topLeft(), *found);
}

/// The round trash button in the card's top-trailing corner.
class DeleteButton final : public QGraphicsObject {
public:
    explicit DeleteButton(QGraphicsItem* parent)
        : QGraphicsObject(parent) {
        setAcceptHoverEvents(true);
        setAcceptedMouseButtons(Qt::LeftButton);
        setCursor(Qt::ArrowCursor);
    }

    std::function<void()> action;

    QRectF boundingRect() const override { return QRectF(0, 0, kDeleteSide, kDeleteSide); }
    QPainterPath shape() const override {
        QPainterPath path;
        path.addEllipse(boundingRect());
        return path;
    }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        const AppPalette& palette = appPaletteOf(RuleFlowStyles::viewOf(*this));
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(palette.nodeDeleteButtonBackground);
        painter->drawEllipse(boundingRect());
        QColor ring = m_hovering ? palette.dangerForeground : palette.border;
        if (m_hovering) {
            ring.setAlphaF(ring.alphaF() * 0.28);
        }
        painter->setPen(QPen(ring, 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawEllipse(boundingRect().adjusted(0.5, 0.5, -0.5, -0.5));
        const qreal side = 10;
        paintSymbol(*painter, QRectF(4, 4 - 0.15, side, side), u"trash",
                    m_hovering ? palette.dangerForeground : palette.nodeDeleteButtonForeground);
    }

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent*) override {
        m_hovering = true;
        update();
    }
    void hoverLeaveEvent(QGraphicsSceneHoverEvent*) override {
        m_hovering = false;
        update();
    }
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override {
        if (boundingRect().contains(event->pos()) && action) {
            action();
        }
    }

private:
    bool m_hovering = false;
};

/// What lies over the rows: the hover tint, the border and the badge.
class FrontLayer final : public QGraphicsItem {
public:
    FrontLayer(RuleFlowNodeButton& card, std::function<void(QPainter&)> paintFront)
        : QGraphicsItem(&card)
        , m_card(card)
        , m_paintFront(std::move(paintFront)) {
        setAcceptedMouseButtons(Qt::NoButton);
        setZValue(1);
    }
    QRectF boundingRect() const override { return m_card.boundingRect(); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        m_paintFront(*painter);
    }
    void geometryChanged() { prepareGeometryChange(); }

private:
    RuleFlowNodeButton& m_card;
    std::function<void(QPainter&)> m_paintFront;
};

} // namespace

RuleFlowNodeButton::RuleFlowNodeButton(RuleFlowBlockPreviewRows::Services services, Actions actions,
                                       QGraphicsItem* parent)
    : QGraphicsObject(parent)
    , m_actions(std::move(actions))
    , m_gate(std::make_shared<RuleFlowNodeInteractionGate>()) {
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    m_badge = new RuleFlowNodeWarningBadgeItem(services.tooltip, this);
    m_badge->setVisible(false);
    m_badge->setZValue(2);
    m_rows = new RuleFlowBlockPreviewRows(m_gate, this, std::move(services), this);
    m_rows->setPos(0, kPadding + headerHeight() + kTitleGap);
    auto* button = new DeleteButton(this);
    button->action = [this] {
        // Deselect first, so a selected node is not left selected once it is gone.
        const Actions actions = m_actions;
        if (actions.deselect) {
            actions.deselect();
        }
        if (actions.remove) {
            actions.remove();
        }
    };
    button->setPos(width - kDeleteInset - kDeleteSide, kDeleteInset);
    button->setVisible(false);
    button->setZValue(2);
    m_deleteButton = button;
    m_front = new FrontLayer(*this, [this](QPainter& painter) { paintFront(painter); });
}

void RuleFlowNodeButton::setContent(const Content& content) {
    const RuleNode& node = *content.node;
    const bool nodeChanged = !m_hasContent || node.title != m_node.title || node.kind != m_node.kind ||
                             node.conditionMatchMode != m_node.conditionMatchMode;
    m_node = RuleNode{node.id, node.kind, node.title, node.instances, {}, node.conditionMatchMode};
    m_isSelected = content.isSelected;
    m_invalidMessage = content.invalidMessage;
    m_canDelete = content.canDelete;
    m_isUnreached = content.itemStatuses && content.itemStatuses->isNodeNotReached(node);
    if (!m_canDelete) {
        m_deleteButton->setVisible(false);
    } else {
        m_deleteButton->setVisible(m_isHovering);
    }
    if (nodeChanged) {
        layoutHeader();
    }
    m_rows->setContent(content.ruleID, node, content.presentations, content.itemStatuses,
                       content.canvasSnapshot);
    m_badge->setTooltipText(badgeTooltip().value_or(QString()));
    m_badge->setVisible(m_invalidMessage.has_value());
    if (!m_hasContent) {
        prepareGeometryChange();
        static_cast<FrontLayer*>(m_front)->geometryChanged();
        m_targetHeight = content.height;
        m_shownHeight = content.height;
        placeBadge();
    } else if (content.height != m_targetHeight) {
        m_targetHeight = content.height;
        if (m_heightAnimation) {
            m_heightAnimation->stop();
            delete m_heightAnimation;
        }
        auto* animation = new QVariantAnimation(this);
        animation->setDuration(int(ruleFlowEaseOutDuration.count()));
        animation->setEasingCurve(ruleFlowEaseOut());
        animation->setStartValue(m_shownHeight);
        animation->setEndValue(content.height);
        connect(animation, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& value) { setShownHeight(value.toReal()); });
        m_heightAnimation = animation;
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
    m_hasContent = true;
    update();
    m_front->update();
}

void RuleFlowNodeButton::setShownHeight(qreal height) {
    if (height == m_shownHeight) {
        return;
    }
    prepareGeometryChange();
    static_cast<FrontLayer*>(m_front)->geometryChanged();
    m_shownHeight = height;
    placeBadge();
}

void RuleFlowNodeButton::placeBadge() {
    // Kept in place while hidden, so it shows where the card stands.
    // The corner the rows keep free (the text metrics measure the last row around it).
    const qreal side = RuleFlowNodeWarningBadge::size;
    m_badge->setPos(width - RuleFlowTextMetrics::badgeTrailingInset - side,
                    m_shownHeight - RuleFlowTextMetrics::badgeBottomInset - side);
}

void RuleFlowNodeButton::layoutHeader() {
    const QFontMetricsF metrics(titleFont());
    const qreal textLeft = kPadding + kIcon + kIconGap;
    qreal available = width - kPadding - textLeft;
    if (m_node.kind == RuleNodeKind::condition) {
        const RuleFlowConditionMatchModeTag tag{m_node.conditionMatchMode, 1};
        available -= kTagGap + tag.size().width() + kTagTrailingSpace;
    }
    const QString title = elidedLine(metrics, m_node.title, std::max<qreal>(0, available));
    m_titleText = QStaticText(title);
    m_titleText.setTextFormat(Qt::PlainText);
    m_titleText.prepare(QTransform(), titleFont());
    m_titleWidth = metrics.horizontalAdvance(title);
}

QRectF RuleFlowNodeButton::titleRect() const {
    const qreal left = kPadding + kIcon + kIconGap;
    return QRectF(left, kPadding, m_titleWidth, headerHeight());
}

std::optional<QRectF> RuleFlowNodeButton::matchModeTagRect() const {
    if (m_node.kind != RuleNodeKind::condition) {
        return std::nullopt;
    }
    const RuleFlowConditionMatchModeTag tag{m_node.conditionMatchMode, 1};
    const QSizeF size = tag.size();
    const QRectF title = titleRect();
    return QRectF(QPointF(title.right() + kTagGap, title.center().y() - size.height() / 2), size);
}

std::optional<QRectF> RuleFlowNodeButton::badgeRect() const {
    if (!m_invalidMessage) {
        return std::nullopt;
    }
    return m_badge->mapRectToParent(m_badge->boundingRect());
}

std::optional<QString> RuleFlowNodeButton::badgeTooltip() const {
    if (!m_invalidMessage) {
        return std::nullopt;
    }
    return RuleFlowNodeWarningBadge::tooltipText(
        m_node.title, RuleFlowNodeWarningBadge::fallbackTitle(m_node.kind), *m_invalidMessage);
}

QPainterPath RuleFlowNodeButton::innerPath(const RuleFlowNodeSurface& surface) const {
    const qreal inset = surface.border ? surface.borderWidth : 0;
    const qreal radius = std::max<qreal>(0, RuleFlowStyles::nodeCornerRadius - inset);
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, width, m_shownHeight).adjusted(inset, inset, -inset, -inset), radius,
                        radius);
    return path;
}

QRectF RuleFlowNodeButton::boundingRect() const {
    // Room for the shadow below the card.
    return QRectF(0, 0, width, m_shownHeight).marginsAdded(shadowMargins);
}

QPainterPath RuleFlowNodeButton::shape() const {
    return RuleFlowStyles::nodeBackgroundPath(QRectF(0, 0, width, m_shownHeight));
}

void RuleFlowNodeButton::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    const AppPalette& palette = appPaletteOf(RuleFlowStyles::viewOf(*this));
    const RuleFlowNodeSurface surface =
        RuleFlowNodeSurface::make(m_node.kind, m_isSelected, m_isHovering, m_isUnreached, palette);
    const QRectF card(0, 0, width, m_shownHeight);
    const QPainterPath path = RuleFlowStyles::nodeBackgroundPath(card);
    painter->setRenderHint(QPainter::Antialiasing);

    if (surface.shadow.color.alpha() > 0) {
        paintCardShadow(*painter, card, surface.shadow);
    }
    painter->setPen(Qt::NoPen);
    painter->setBrush(surface.fill);
    painter->drawPath(path);

    // Nothing inside reaches onto the border: the header is clipped here, the rows (a child,
    // painted after the card) where they paint.
    const QPainterPath inner = innerPath(surface);
    m_rows->setClipArea(inner.translated(-m_rows->pos()));
    painter->save();
    painter->setClipPath(inner, Qt::IntersectClip);
    if (m_isUnreached) {
        painter->setOpacity(ruleFlowGreyedOpacity);
    }
    // The greyed colours of an unreached card; the view's palette as it is otherwise.
    std::optional<AppPalette> greyed;
    if (m_isUnreached) {
        greyed = palette;
        for (QColor* color :
             {&greyed->triggerForeground, &greyed->conditionForeground, &greyed->actionForeground,
              &greyed->primaryText, &greyed->controlBackground, &greyed->conditionMatchModeTagBackground,
              &greyed->conditionMatchModeTagForeground}) {
            *color = ruleFlowGreyed(*color);
        }
    }
    const AppPalette& header = greyed ? *greyed : palette;
    RuleNodeKindIcon{m_node.kind, kIcon, 1}.paint(*painter, QPointF(kPadding, kPadding), header);
    const QRectF title = titleRect();
    painter->setFont(titleFont());
    painter->setPen(header.primaryText);
    painter->drawStaticText(
        QPointF(title.left(), title.top() + (title.height() - QFontMetricsF(titleFont()).height()) / 2),
        m_titleText);
    if (const auto tag = matchModeTagRect()) {
        RuleFlowConditionMatchModeTag{m_node.conditionMatchMode, 1}.paint(*painter, tag->topLeft(), header);
    }
    painter->restore();
    // The rows paint themselves (a child item); the tint and border go over them, the badge over those.
}

void RuleFlowNodeButton::paintFront(QPainter& painter) {
    const AppPalette& palette = appPaletteOf(RuleFlowStyles::viewOf(*this));
    const RuleFlowNodeSurface surface =
        RuleFlowNodeSurface::make(m_node.kind, m_isSelected, m_isHovering, m_isUnreached, palette);
    const QRectF card(0, 0, width, m_shownHeight);
    painter.setRenderHint(QPainter::Antialiasing);
    if (surface.overlay) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(*surface.overlay);
        painter.drawPath(RuleFlowStyles::nodeBackgroundPath(card));
    }
    if (surface.border) {
        // Inside the shape, so the clip of the card keeps all of the line.
        const qreal half = surface.borderWidth / 2;
        QPen pen(*surface.border, surface.borderWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(card.adjusted(half, half, -half, -half),
                                RuleFlowStyles::nodeCornerRadius - half,
                                RuleFlowStyles::nodeCornerRadius - half);
    }
    // The badge is an item of its own over this layer.
}

void RuleFlowNodeButton::hoverEnterEvent(QGraphicsSceneHoverEvent*) { setHovering(true); }

void RuleFlowNodeButton::hoverLeaveEvent(QGraphicsSceneHoverEvent*) { setHovering(false); }

void RuleFlowNodeButton::setHovering(bool hovering) {
    if (hovering == m_isHovering) {
        return;
    }
    m_isHovering = hovering;
    m_deleteButton->setVisible(hovering && m_canDelete);
    update();
    m_front->update();
}

void RuleFlowNodeButton::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressScenePos = event->scenePos();
    event->accept();
}

void RuleFlowNodeButton::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_pressScenePos) {
        return;
    }
    const QPointF moved = event->scenePos() - *m_pressScenePos;
    m_pressScenePos.reset();
    if (std::hypot(moved.x(), moved.y()) >= clickDistance) {
        return;
    }
    // A preview row that claims the pointer handles this click itself.
    if (m_gate->hoveredPreviewItemID) {
        return;
    }
    if (m_actions.select) {
        // Selecting rebuilds the canvas, which hands this card new actions while this one runs.
        const std::function<void()> select = m_actions.select;
        select();
    }
}

} // namespace mivo
