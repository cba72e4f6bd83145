#include "ui/canvas/rule_flow_add_node_controls.h"

#include "ui/canvas/rule_flow_connectors.h"
#include "ui/canvas/rule_flow_styles.h"
#include "widgets/environment/app_ui_text.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>

namespace mivo {

namespace {

constexpr qreal kPlusHalf = 12;
constexpr qreal kArrowHalf = 3.5;

QColor connectorColor(const AppPalette& palette) {
    QColor color = palette.secondaryText;
    color.setAlphaF(color.alphaF() * 0.12);
    return color;
}

} // namespace

QString RuleFlowAddNodeMenu::optionTitle(RuleNodeKind kind) {
    // The stored name, capitalised: the same in every language.
    QString title = storedString(kind);
    if (!title.isEmpty()) {
        title[0] = title[0].toUpper();
    }
    return title;
}

RuleFlowAddControlLabel RuleFlowAddNodeMenu::label() {
    RuleFlowAddControlLabel label;
    label.title = appUIText(QStringLiteral("Add Node"));
    label.showsMenuIndicator = true;
    label.usesPlainPlus = true;
    label.contentSpacing = 7;
    label.measuredTextWidth = RuleFlowAddControlLabel::textWidth(label.title);
    return label;
}

QList<FloatingContextMenuItem> RuleFlowAddNodeMenu::items() const {
    QList<FloatingContextMenuItem> items;
    if (addConditionBranch) {
        FloatingContextMenuItem branch;
        branch.title = appUIText(QStringLiteral("Condition Branch"));
        branch.action = addConditionBranch;
        items.append(branch);
        items.append(FloatingContextMenuItem::sharedSeparator());
    }
    for (RuleNodeKind kind : options) {
        FloatingContextMenuItem item;
        item.title = optionTitle(kind);
        item.action = [add = addNode, kind] {
            if (add) {
                add(kind);
            }
        };
        items.append(item);
    }
    return items;
}

RuleFlowAddControlGeometry RuleFlowAddControlGeometry::insertion(qreal width, qreal sourceX,
                                                                 RuleFlowAddNodeControlLayout layout,
                                                                 bool showsVerticalLine,
                                                                 bool showsBottomArrow) {
    const bool isBranch = layout == RuleFlowAddNodeControlLayout::branch;
    const qreal bandHeight = isBranch ? 44 : 68;
    const qreal arrowTop = bandHeight - 7;
    const qreal plusTop = layout == RuleFlowAddNodeControlLayout::conditionNodeInsertion ? 0 : 44;
    RuleFlowAddControlGeometry geometry;
    geometry.frame = QSizeF(width, bandHeight);
    geometry.lineX = sourceX;
    if (showsVerticalLine) {
        geometry.lineLength = showsBottomArrow ? arrowTop : bandHeight;
    }
    if (showsBottomArrow) {
        geometry.arrowTopLeft = QPointF(sourceX - kArrowHalf, arrowTop);
    }
    geometry.plusTopLeft = QPointF(sourceX - kPlusHalf, plusTop);
    return geometry;
}

RuleFlowAddControlGeometry RuleFlowAddControlGeometry::bottom(int triggerCount) {
    const qreal sourceX = RuleFlowConnectors::triggerMergeX(triggerCount);
    RuleFlowAddControlGeometry geometry;
    geometry.frame = QSizeF(260.0 * triggerCount + 96.0 * std::max(triggerCount - 1, 0), 68);
    geometry.lineX = sourceX;
    geometry.lineLength = 56;
    geometry.plusTopLeft = QPointF(sourceX - kPlusHalf, 44);
    return geometry;
}

RuleFlowAddNodeControlItem::RuleFlowAddNodeControlItem(RuleFlowAddControlGeometry geometry,
                                                       RuleFlowAddNodeMenu menu, MenuPresenter presenter,
                                                       QGraphicsItem* parent)
    : QGraphicsObject(parent)
    , m_geometry(geometry)
    , m_menu(std::move(menu))
    , m_presenter(std::move(presenter))
    , m_label(RuleFlowAddNodeMenu::label()) {
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
}

void RuleFlowAddNodeControlItem::setGeometry(RuleFlowAddControlGeometry geometry) {
    prepareGeometryChange();
    m_geometry = geometry;
    update();
}

QRectF RuleFlowAddNodeControlItem::labelRect() const {
    return QRectF(m_geometry.plusTopLeft, QSizeF(m_label.width(), RuleFlowAddControlLabel::height));
}

QRectF RuleFlowAddNodeControlItem::boundingRect() const {
    return QRectF(QPointF(), m_geometry.frame).united(labelRect()).adjusted(-1, -1, 1, 1);
}

QPainterPath RuleFlowAddNodeControlItem::shape() const {
    // Only the label takes the pointer; the lines let clicks through.
    QPainterPath path;
    path.addRect(labelRect());
    return path;
}

void RuleFlowAddNodeControlItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    const AppPalette& palette = appPaletteOf(RuleFlowStyles::viewOf(*this));
    const QColor color = connectorColor(palette);
    if (m_geometry.lineLength) {
        RuleFlowConnectorDrawing line =
            RuleFlowConnectors::line(*m_geometry.lineLength, RuleFlowConnectorLineAxis::vertical);
        painter->save();
        painter->translate(m_geometry.lineX - 12, 0);
        RuleFlowConnectors::paint(*painter, line, color);
        painter->restore();
    }
    if (m_geometry.arrowTopLeft) {
        painter->save();
        painter->translate(*m_geometry.arrowTopLeft);
        RuleFlowConnectors::paint(*painter, RuleFlowConnectors::arrow(), color);
        painter->restore();
    }
    m_label.paint(*painter, m_geometry.plusTopLeft, m_hovering, palette);
}

void RuleFlowAddNodeControlItem::openMenu() {
    if (m_presenter) {
        m_presenter(m_menu.items(), mapToScene(labelRect().bottomLeft()));
    }
}

void RuleFlowAddNodeControlItem::hoverEnterEvent(QGraphicsSceneHoverEvent*) {
    m_hovering = true;
    update();
}

void RuleFlowAddNodeControlItem::hoverLeaveEvent(QGraphicsSceneHoverEvent*) {
    m_hovering = false;
    update();
}

void RuleFlowAddNodeControlItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    event->setAccepted(labelRect().contains(event->pos()));
}

void RuleFlowAddNodeControlItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    if (labelRect().contains(event->pos())) {
        openMenu();
    }
}

} // namespace mivo
