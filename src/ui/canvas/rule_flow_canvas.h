#pragma once

#include "engine/status/rule_execution_canvas_snapshot.h"
#include "model/document/automation_rule.h"
#include "model/schema/value_formatting.h"
#include "model/validation/rule_validation_result.h"
#include "platform/uuid_key.h"
#include "ui/canvas/rule_flow_animated_element.h"
#include "ui/canvas/rule_flow_editor_state.h"

#include <QGraphicsObject>
#include <QHash>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

// The drawing of one rule's tree, laid out once at scale 1 (the view's transform zooms it): the
// root trigger card at the top, each node's children side by side below it, every parent
// centred over its outermost children, joined by connectors, with an insertion control above
// every condition or action card and an add button below every leaf. Items are kept by node id
// across edits, so a moved card travels and a new one opens its place.
//
// The canvas changes the rule only through its own edits (insert, condition branch, add child,
// delete), each reported through `setOnRuleChanged` with the whole edited rule, and the
// selection only through `setOnSelectionChanged` (deselecting) and `setOnSelectNode` (a click
// on a card). The host hands the rule, selection, validation and display context back in; the
// item statuses and the run come from the view's environment. Main thread.

namespace mivo {

class AnalyticsTracker;
class Clock;
class ExecutionLogWindow;
class InstantTooltipAnchor;
struct InstantTooltipConfiguration;
class RuleFlowAddNodeControlItem;
class RuleFlowConnectorItem;
class RuleFlowNodeButton;
class RuleFlowNodeMeasurementCache;

class RuleFlowCanvas final : public QGraphicsObject {
    Q_OBJECT
public:
    struct Services {
        AnalyticsTracker* analytics = nullptr;
        ExecutionLogWindow* logWindow = nullptr;
        /// The measurements and preview sentences of the cards; it must outlive the canvas. Null:
        /// a cache of the canvas's own, which presents nothing (every row unmeasured).
        RuleFlowNodeMeasurementCache* cache = nullptr;
        /// For the rows' and badges' tooltips; without one no tooltip shows.
        Clock* clock = nullptr;
    };

    explicit RuleFlowCanvas(Services services, QGraphicsItem* parent = nullptr);
    ~RuleFlowCanvas() override;

    void setRule(const AutomationRule& rule);
    const AutomationRule& rule() const { return m_rule; }
    void setSelectedNodeID(std::optional<QUuid> nodeID);
    std::optional<QUuid> selectedNodeID() const { return m_selectedNodeID; }
    void setValidationResult(const RuleValidationResult& result);
    void setDisplayContext(const RuleValueDisplayContext& context);
    /// Reads the run snapshots and the palette from the view's environment again; the cards
    /// are refreshed only when one of them changed (a zoom step changes neither).
    void environmentChanged();

    /// The binding writes and the select action.
    void setOnRuleChanged(std::function<void(const AutomationRule&)> callback) {
        m_onRuleChanged = std::move(callback);
    }
    void setOnSelectionChanged(std::function<void(std::optional<QUuid>)> callback) {
        m_onSelectionChanged = std::move(callback);
    }
    void setOnSelectNode(std::function<void(const QUuid&)> callback) { m_onSelectNode = std::move(callback); }

    /// The document's natural size at scale 1: the drawing plus 56 points each side.
    QSizeF contentSize() const { return m_contentSize; }
    /// The drawing's width W (without the side margins).
    qreal drawingWidth() const { return m_drawingWidth; }
    /// Every card's frame in scene coordinates (document points are these times the zoom).
    RuleFlowNodeFrames nodeFrames() const;

    RuleFlowNodeButton* card(const QUuid& nodeID) const;
    /// The card's slot: what is placed and travels.
    RuleFlowAnimatedElement* slot(const QUuid& nodeID) const;
    /// The add button below a leaf (or below the root); null when the node has children.
    RuleFlowAddNodeControlItem* bottomAddControl(const QUuid& nodeID) const;
    /// The insertion control above a condition or action child.
    RuleFlowAddNodeControlItem* insertionControl(const QUuid& childID) const;
    /// Where a card sits, in the canvas's coordinates (its final place, after any travel).
    std::optional<QPointF> cardPosition(const QUuid& nodeID) const;

    // The edits, as the controls run them.
    void addRootChild(RuleNodeKind kind);
    void addChildNode(const QUuid& nodeID, RuleNodeKind kind);
    void insertNodeAbove(const QUuid& parentID, qsizetype index, RuleNodeKind kind);
    void addConditionBranch(const QUuid& parentID, qsizetype index);
    void deleteNode(const QUuid& parentID, qsizetype index);
    void deselectNode(const QUuid& nodeID);

    QRectF boundingRect() const override;
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

signals:
    void contentSizeChanged(QSizeF size);
    /// After every layout pass: the cards may stand elsewhere (`nodeFrames`).
    void layoutChanged();

private:
    struct Build;
    void rebuild();
    void commitEdit();
    void presentMenu(const QList<struct FloatingContextMenuItem>& items, QPointF scenePosition);
    void showTooltip(const QGraphicsItem& item, std::optional<InstantTooltipConfiguration> configuration);

    Services m_services;
    std::unique_ptr<RuleFlowNodeMeasurementCache> m_ownCache;
    RuleFlowNodeMeasurementCache& m_cache;
    AutomationRule m_rule;
    std::optional<QUuid> m_selectedNodeID;
    std::unordered_map<UuidKey, QString> m_invalidMessages;
    RuleValueDisplayContext m_displayContext;
    std::shared_ptr<const RuleExecutionItemStatusSnapshot> m_itemStatuses;
    std::shared_ptr<const RuleExecutionCanvasSnapshot> m_canvasSnapshot;
    bool m_hasBuilt = false;
    QSizeF m_contentSize;
    qreal m_drawingWidth = 0;
    RuleFlowMotionNamespace m_namespace;
    UuidHash<RuleFlowAnimatedElement*> m_slots;
    UuidHash<RuleFlowNodeButton*> m_cards;
    QHash<QString, RuleFlowConnectorItem*> m_connectors;
    QHash<QString, RuleFlowAddNodeControlItem*> m_addControls;
    std::unique_ptr<class FloatingContextMenuMenuController> m_menus;
    // Owned by the viewport it anchors on.
    QPointer<InstantTooltipAnchor> m_tooltip;
    /// The item whose tooltip is configured; only compared, never used.
    const QGraphicsItem* m_tooltipOwner = nullptr;
    std::function<void(const AutomationRule&)> m_onRuleChanged;
    std::function<void(std::optional<QUuid>)> m_onSelectionChanged;
    std::function<void(const QUuid&)> m_onSelectNode;
};

} // namespace mivo
