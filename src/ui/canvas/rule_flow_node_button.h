#pragma once

#include "engine/status/rule_execution_canvas_snapshot.h"
#include "model/document/rule_node.h"
#include "ui/canvas/rule_execution_inspection_hover_target.h"
#include "ui/canvas/rule_flow_block_preview_rows.h"

#include <QGraphicsObject>
#include <QMarginsF>
#include <QPointer>
#include <QStaticText>
#include <QVariantAnimation>
#include <functional>
#include <memory>
#include <optional>

// The card of one node on the canvas: its header (kind symbol, title, the match-mode tag of a
// condition) over its preview rows, on a rounded surface coloured by kind, selection, hover and
// the shown run. A click (a press and release less than 8 scene points apart) selects the node
// unless a preview row claims it; a delete button shows while the pointer is over the card; a
// badge marks a node that fails validation. 260 points wide and as high as the node's measured
// height, which it glides to over 0.3 s when it changes. Texts are laid out when the content
// changes, never while painting. Main thread.

namespace mivo {

class RuleFlowNodeButton final : public QGraphicsObject {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> select;
        std::function<void()> deselect;
        std::function<void()> remove;
    };

    /// What the card shows; everything comes in with each update.
    struct Content {
        QUuid ruleID;
        /// Only the node's own fields are read (its children are not).
        const RuleNode* node = nullptr;
        qreal height = 0;
        RuleFlowPreviewPresentations presentations;
        bool isSelected = false;
        std::optional<QString> invalidMessage;
        bool canDelete = true;
        std::shared_ptr<const RuleExecutionItemStatusSnapshot> itemStatuses;
        std::shared_ptr<const RuleExecutionCanvasSnapshot> canvasSnapshot;
    };

    static constexpr qreal width = 260;
    static constexpr qreal clickDistance = 8;
    /// How far the shadow reaches beyond the card, which paints it.
    static constexpr QMarginsF shadowMargins{8, 8, 8, 12};

    RuleFlowNodeButton(RuleFlowBlockPreviewRows::Services services, Actions actions,
                       QGraphicsItem* parent = nullptr);

    void setContent(const Content& content);
    void setActions(Actions actions) { m_actions = std::move(actions); }

    QUuid nodeID() const { return m_node.id; }
    const RuleNode& node() const { return m_node; }
    bool isSelected() const { return m_isSelected; }
    bool isHovering() const { return m_isHovering; }
    bool isUnreached() const { return m_isUnreached; }
    bool canDelete() const { return m_canDelete; }
    /// The measured height (the one the card glides to).
    qreal targetHeight() const { return m_targetHeight; }
    qreal shownHeight() const { return m_shownHeight; }
    QVariantAnimation* heightAnimation() const { return m_heightAnimation; }
    const std::shared_ptr<RuleFlowNodeInteractionGate>& interactionGate() const { return m_gate; }
    RuleFlowBlockPreviewRows* previewRows() const { return m_rows; }
    QGraphicsObject* deleteButton() const { return m_deleteButton; }
    /// The badge's rectangle (card coordinates) and tooltip; none without a validation message.
    std::optional<QRectF> badgeRect() const;
    std::optional<QString> badgeTooltip() const;
    RuleFlowNodeWarningBadgeItem* badge() const { return m_badge; }
    /// The title as drawn (cut to one line).
    QString shownTitle() const { return m_titleText.text(); }
    /// Where the header's text starts and the tag sits, for tests.
    std::optional<QRectF> matchModeTagRect() const;
    QRectF titleRect() const;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void setShownHeight(qreal height);
    void setHovering(bool hovering);
    void layoutHeader();
    void placeBadge();
    void paintFront(QPainter& painter);
    /// The card inside the border `surface` draws (card coordinates): what the header and the
    /// rows may paint on.
    QPainterPath innerPath(const RuleFlowNodeSurface& surface) const;

    Actions m_actions;
    std::shared_ptr<RuleFlowNodeInteractionGate> m_gate;
    RuleFlowBlockPreviewRows* m_rows;
    QGraphicsObject* m_deleteButton;
    RuleFlowNodeWarningBadgeItem* m_badge;
    QGraphicsItem* m_front;
    RuleNode m_node;
    bool m_isSelected = false;
    bool m_isHovering = false;
    bool m_isUnreached = false;
    bool m_canDelete = true;
    std::optional<QString> m_invalidMessage;
    qreal m_targetHeight = 0;
    qreal m_shownHeight = 0;
    bool m_hasContent = false;
    QPointer<QVariantAnimation> m_heightAnimation;
    QStaticText m_titleText;
    qreal m_titleWidth = 0;
    std::optional<QPointF> m_pressScenePos;
};

} // namespace mivo
