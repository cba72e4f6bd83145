#pragma once

#include "model/document/rule_enumerations.h"
#include "ui/canvas/rule_flow_node_pieces.h"
#include "widgets/controls/floating_context_menu_item.h"

#include <QGraphicsObject>
#include <QList>
#include <functional>
#include <optional>

// The plus buttons on the connectors that add nodes: the insertion control above a condition or
// action card (a node in front of it, or a condition branch beside it) and the bottom add button
// below a card without children. Both open the same "Add Node" menu and report the choice; the
// canvas changes the rule. Lengths are canvas points at scale 1. Main thread.

namespace mivo {

/// The "Add Node" menu: "Condition Branch" and a divider when offered, then one item per kind.
struct RuleFlowAddNodeMenu {
    QList<RuleNodeKind> options;
    /// Empty: no "Condition Branch" item.
    std::function<void()> addConditionBranch;
    std::function<void(RuleNodeKind)> addNode;

    /// "Trigger", "Condition", "Action" (not translated).
    static QString optionTitle(RuleNodeKind kind);
    /// The label every add control shows: "Add Node", plain plus, chevron, spacing 7.
    static RuleFlowAddControlLabel label();
    QList<FloatingContextMenuItem> items() const;
};

enum class RuleFlowAddNodeControlLayout {
    conditionNodeInsertion,
    /// The insertion band continues a condition-branch connector: the plus sits lower.
    conditionNodeInsertionAfterBranch,
    branch,
};

/// Where an add control's parts stand within its frame.
struct RuleFlowAddControlGeometry {
    QSizeF frame;
    /// The vertical line at x = `lineX` from 0 down `lineLength`; none without a line.
    std::optional<qreal> lineLength;
    qreal lineX = 0;
    /// The arrow head's top-left corner (its tip 3.5 right and 7 below); none without one.
    std::optional<QPointF> arrowTopLeft;
    QPointF plusTopLeft;

    static RuleFlowAddControlGeometry insertion(qreal width, qreal sourceX,
                                                RuleFlowAddNodeControlLayout layout, bool showsVerticalLine,
                                                bool showsBottomArrow);
    /// Below a row of `triggerCount` cards (the canvas passes one).
    static RuleFlowAddControlGeometry bottom(int triggerCount);
};

/// An add control on the canvas: the connector line, the arrow and the "Add Node" label, which
/// opens the menu below itself when clicked.
class RuleFlowAddNodeControlItem final : public QGraphicsObject {
    Q_OBJECT
public:
    /// Shows `items` in a menu whose top-left corner is at `scenePosition`.
    using MenuPresenter =
        std::function<void(const QList<FloatingContextMenuItem>& items, QPointF scenePosition)>;

    RuleFlowAddNodeControlItem(RuleFlowAddControlGeometry geometry, RuleFlowAddNodeMenu menu,
                               MenuPresenter presenter, QGraphicsItem* parent = nullptr);

    void setGeometry(RuleFlowAddControlGeometry geometry);
    void setMenu(RuleFlowAddNodeMenu menu) { m_menu = std::move(menu); }
    const RuleFlowAddControlGeometry& geometry() const { return m_geometry; }
    const RuleFlowAddNodeMenu& menu() const { return m_menu; }
    /// The label's rectangle, in the item's coordinates: what takes the click.
    QRectF labelRect() const;
    /// Opens the menu, as a click on the label does.
    void openMenu();

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    RuleFlowAddControlGeometry m_geometry;
    RuleFlowAddNodeMenu m_menu;
    MenuPresenter m_presenter;
    bool m_hovering = false;
};

} // namespace mivo
