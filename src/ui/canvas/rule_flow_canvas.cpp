#include "ui/canvas/rule_flow_canvas.h"

#include "ui/canvas/rule_flow_add_node_controls.h"
#include "ui/canvas/rule_flow_connectors.h"
#include "ui/canvas/rule_flow_layout_metrics.h"
#include "ui/canvas/rule_flow_node_button.h"
#include "ui/canvas/rule_flow_node_measurement_cache.h"
#include "ui/canvas/rule_flow_styles.h"
#include "ui/canvas/rule_flow_tree_edits.h"
#include "widgets/controls/floating_context_menu.h"
#include "widgets/controls/instant_tooltip.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMenu>
#include <QSet>

namespace mivo {

namespace {

constexpr qreal kCardWidth = RuleFlowLayoutMetrics::nodeWidth;
constexpr qreal kHalfCard = kCardWidth / 2;

QGraphicsView* viewOf(const QGraphicsItem& item) {
    if (!item.scene()) {
        return nullptr;
    }
    for (QGraphicsView* view : item.scene()->views()) {
        if (view->isVisible()) {
            return view;
        }
    }
    return nullptr;
}

QColor connectorColor(const AppPalette& palette) {
    QColor color = palette.secondaryText;
    color.setAlphaF(color.alphaF() * 0.12);
    return color;
}

int nodeCount(const RuleNode& node) {
    int count = 1;
    for (const RuleNode& child : node.children) {
        count += nodeCount(child);
    }
    return count;
}

// Removes an item that may be in the middle of handling its own event (a card whose delete
// button was pressed): hidden now, deleted once the event loop is back.
void retire(QGraphicsObject* item) {
    item->setVisible(false);
    item->setEnabled(false);
    item->deleteLater();
}

} // namespace

/// One layout pass turned into items: everything wanted is reused by key or made, the rest goes.
struct RuleFlowCanvas::Build {
    RuleFlowCanvas& canvas;
    const RuleFlowLayout& layout;
    const AppPalette& palette;
    std::shared_ptr<const RuleExecutionItemStatusSnapshot> itemStatuses;
    bool animatesAppearance;
    UuidSet cards;
    QSet<QString> connectors;
    QSet<QString> controls;

    void card(const RuleNode& node, const QUuid& parentID, qsizetype index, bool canDelete, QPointF position,
              const RuleFlowLayout::NodeLayout& placed) {
        cards.insert(node.id);
        RuleFlowNodeButton::Actions actions;
        const QUuid id = node.id;
        RuleFlowCanvas* owner = &canvas;
        actions.select = [owner, id] {
            if (owner->m_onSelectNode) {
                owner->m_onSelectNode(id);
            }
        };
        actions.deselect = [owner, id] {
            owner->deselectNode(id);
        };
        if (canDelete) {
            actions.remove = [owner, parentID, index] {
                owner->deleteNode(parentID, index);
            };
        }
        RuleFlowNodeButton* button = canvas.m_cards.value(id);
        RuleFlowAnimatedElement* slot = canvas.m_slots.value(id);
        if (!button) {
            RuleFlowBlockPreviewRows::Services services{
                canvas.m_services.analytics, canvas.m_services.logWindow,
                [owner](const QGraphicsItem& item, std::optional<InstantTooltipConfiguration> configuration) {
                    owner->showTooltip(item, std::move(configuration));
                }};
            button = new RuleFlowNodeButton(std::move(services), actions);
            RuleFlowAnimatedElement::Configuration configuration = RuleFlowAnimatedElement::itemSlot(
                id.toString(QUuid::WithoutBraces), id.toString(QUuid::WithoutBraces), &canvas.m_namespace,
                kCardWidth, placed.cardHeight, 0, false, animatesAppearance, false, 1);
            // The card's shadow is painted beyond its frame.
            configuration.contentOverflow = RuleFlowNodeButton::shadowMargins;
            slot = new RuleFlowAnimatedElement(std::move(configuration), button, &canvas);
            canvas.m_cards.insert(id, button);
            canvas.m_slots.insert(id, slot);
        } else {
            button->setActions(actions);
            slot->setSize(kCardWidth, placed.cardHeight, 0);
        }
        RuleFlowNodeButton::Content content;
        content.ruleID = canvas.m_rule.id;
        content.node = &node;
        content.height = placed.cardHeight;
        content.presentations = placed.previewPresentations;
        content.isSelected = canvas.m_selectedNodeID == id;
        if (const auto found = canvas.m_invalidMessages.find(id); found != canvas.m_invalidMessages.end()) {
            content.invalidMessage = found->second;
        }
        content.canDelete = canDelete;
        content.itemStatuses = itemStatuses;
        content.canvasSnapshot = canvas.m_canvasSnapshot;
        button->setContent(content);
        slot->place(position);
    }

    void connector(const QString& key, RuleFlowConnectorDrawing drawing, QPointF position) {
        connectors.insert(key);
        RuleFlowConnectorItem* item = canvas.m_connectors.value(key);
        if (!item) {
            item = new RuleFlowConnectorItem(std::move(drawing), connectorColor(palette), &canvas);
            item->setZValue(-1);
            canvas.m_connectors.insert(key, item);
        } else {
            item->setDrawing(std::move(drawing));
            item->setColor(connectorColor(palette));
        }
        item->setPos(position);
    }

    void control(const QString& key, const RuleFlowAddControlGeometry& geometry, RuleFlowAddNodeMenu menu,
                 QPointF position) {
        controls.insert(key);
        RuleFlowAddNodeControlItem* item = canvas.m_addControls.value(key);
        if (!item) {
            RuleFlowCanvas* owner = &canvas;
            item = new RuleFlowAddNodeControlItem(
                geometry, std::move(menu),
                [owner](const QList<FloatingContextMenuItem>& items, QPointF scenePosition) {
                    owner->presentMenu(items, scenePosition);
                },
                &canvas);
            canvas.m_addControls.insert(key, item);
        } else {
            item->setGeometry(geometry);
            item->setMenu(std::move(menu));
        }
        item->setPos(position);
    }

    void treeNode(const RuleNode& node, const QUuid& parentID, qsizetype index, QPointF topLeft) {
        const RuleFlowLayout::NodeLayout& placed = *layout.find(node);
        const qreal sourceX = node.children.empty() ? kHalfCard : placed.centre;
        const qreal m = placed.cardHeight;
        const QList<RuleNodeKind> options = RuleFlowLayoutMetrics::childOptions(node.kind);
        card(node, parentID, index, true, topLeft + QPointF(sourceX - kHalfCard, 0), placed);
        const QString id = node.id.toString(QUuid::WithoutBraces);
        if (node.children.empty()) {
            if (!options.isEmpty()) {
                RuleFlowCanvas* owner = &canvas;
                const QUuid nodeID = node.id;
                RuleFlowAddNodeMenu menu{options, {}, [owner, nodeID](RuleNodeKind kind) {
                                             owner->addChildNode(nodeID, kind);
                                         }};
                // One point into the card, so the line meets its edge.
                control(QStringLiteral("bottom-add:") + id, RuleFlowAddControlGeometry::bottom(1),
                        std::move(menu), topLeft + QPointF(sourceX - kHalfCard, m - 1));
            }
            return;
        }
        connector(
            QStringLiteral("branch-connector:") + id,
            RuleFlowConnectors::branch(placed.childCentres, placed.rowWidth, sourceX, false,
                                       RuleFlowLayoutMetrics::hasIncomingConnectors(options, node.children)),
            topLeft + QPointF(0, m));
        row(node, topLeft + QPointF(0, m + RuleFlowLayoutMetrics::branchConnectorHeight));
    }

    void row(const RuleNode& parent, QPointF topLeft) {
        const QList<RuleNodeKind> options = RuleFlowLayoutMetrics::childOptions(parent.kind);
        qreal x = topLeft.x();
        for (std::size_t i = 0; i < parent.children.size(); ++i) {
            const RuleNode& child = parent.children[i];
            const RuleFlowLayout::NodeLayout& placed = *layout.find(child);
            qreal y = topLeft.y();
            if (RuleFlowLayoutMetrics::hasIncomingConnector(child.kind, options)) {
                const qreal sourceX = child.children.empty() ? kHalfCard : placed.centre;
                RuleFlowCanvas* owner = &canvas;
                const QUuid parentID = parent.id;
                const auto index = qsizetype(i);
                RuleFlowAddNodeMenu menu{
                    options, [owner, parentID, index] { owner->addConditionBranch(parentID, index); },
                    [owner, parentID, index](RuleNodeKind kind) {
                        owner->insertNodeAbove(parentID, index, kind);
                    }};
                control(QStringLiteral("insert:") + child.id.toString(QUuid::WithoutBraces),
                        RuleFlowAddControlGeometry::insertion(
                            placed.slotWidth, sourceX, RuleFlowAddNodeControlLayout::conditionNodeInsertion,
                            true, true),
                        std::move(menu), QPointF(x, y));
                y += RuleFlowLayoutMetrics::addControlHeight;
            }
            treeNode(child, parent.id, qsizetype(i), QPointF(x, y));
            x += placed.slotWidth + RuleFlowLayoutMetrics::siblingSpacing;
        }
    }
};

RuleFlowCanvas::RuleFlowCanvas(Services services, QGraphicsItem* parent)
    : QGraphicsObject(parent)
    , m_services(services)
    , m_ownCache(services.cache ? nullptr : std::make_unique<RuleFlowNodeMeasurementCache>())
    , m_cache(services.cache ? *services.cache : *m_ownCache)
    , m_menus(std::make_unique<FloatingContextMenuMenuController>()) {
    setFlag(ItemHasNoContents);
    setAcceptedMouseButtons(Qt::NoButton);
    // The cards' sentences read more than the rule (permission states, the Shortcuts list): when
    // those change the cache is emptied and the cards are measured again.
    connect(&m_cache, &RuleFlowNodeMeasurementCache::invalidated, this, [this] {
        if (m_hasBuilt) {
            rebuild();
        }
    });
}

RuleFlowCanvas::~RuleFlowCanvas() = default;

void RuleFlowCanvas::setRule(const AutomationRule& rule) {
    if (m_hasBuilt && rule == m_rule) {
        return;
    }
    m_rule = rule;
    rebuild();
}

// Until the first rule arrives the other inputs are only kept: the first pass, which shows its
// cards without their appearance, is the rule's.

void RuleFlowCanvas::setSelectedNodeID(std::optional<QUuid> nodeID) {
    if (nodeID == m_selectedNodeID) {
        return;
    }
    m_selectedNodeID = nodeID;
    if (m_hasBuilt) {
        rebuild();
    }
}

void RuleFlowCanvas::setValidationResult(const RuleValidationResult& result) {
    m_cache.updateValidationSignature(result.issues);
    std::unordered_map<UuidKey, QString> messages = result.errorMessageByNodeID();
    if (messages == m_invalidMessages) {
        return;
    }
    m_invalidMessages = std::move(messages);
    if (m_hasBuilt) {
        rebuild();
    }
}

void RuleFlowCanvas::setDisplayContext(const RuleValueDisplayContext& context) {
    if (context == m_displayContext) {
        return;
    }
    m_displayContext = context;
    if (m_hasBuilt) {
        rebuild();
    }
}

void RuleFlowCanvas::environmentChanged() {
    const UiEnvironment environment = RuleFlowStyles::environmentOf(*this);
    const auto& statuses = environment.ruleExecutionItemStatusSnapshot();
    const bool statusesChanged = bool(statuses) != bool(m_itemStatuses) ||
                                 (statuses && m_itemStatuses && *statuses != *m_itemStatuses);
    const bool runChanged = environment.ruleExecutionCanvasSnapshot() != m_canvasSnapshot;
    if (!statusesChanged && !runChanged) {
        // A palette change repaints; nothing is laid out again.
        update();
        for (RuleFlowConnectorItem* connector : std::as_const(m_connectors)) {
            connector->setColor(connectorColor(appPaletteOf(RuleFlowStyles::viewOf(*this))));
        }
        return;
    }
    rebuild();
}

void RuleFlowCanvas::rebuild() {
    const UiEnvironment environment = RuleFlowStyles::environmentOf(*this);
    const auto& statuses = environment.ruleExecutionItemStatusSnapshot();
    if (bool(statuses) != bool(m_itemStatuses) || (statuses && *statuses != *m_itemStatuses)) {
        m_itemStatuses =
            statuses ? std::make_shared<const RuleExecutionItemStatusSnapshot>(*statuses) : nullptr;
    }
    m_canvasSnapshot = environment.ruleExecutionCanvasSnapshot();

    const RuleNode& root = m_rule.ruleData;
    // Before the pass, so the cache keeps every node of a large rule from the first pass on.
    m_cache.setRuleNodeCount(nodeCount(root));
    RuleFlowLayout layout(root, m_displayContext, 1, m_cache);
    Build build{*this, layout, appPaletteOf(RuleFlowStyles::viewOf(*this)), m_itemStatuses, m_hasBuilt, {},
                {},    {}};

    const RuleFlowLayout::NodeLayout& placed = *layout.find(root);
    const bool hasChildren = !root.children.empty();
    const qreal centre = hasChildren ? placed.centre : kHalfCard;
    const qreal width = hasChildren ? placed.slotWidth : kCardWidth;
    const qreal h = placed.cardHeight;
    const QList<RuleNodeKind> options = RuleFlowLayoutMetrics::childOptions(root.kind);
    build.card(root, QUuid(), -1, false, QPointF(centre - kHalfCard, 0), placed);
    if (!hasChildren) {
        if (!options.isEmpty()) {
            RuleFlowAddNodeMenu menu{options, {}, [this](RuleNodeKind kind) {
                                         addRootChild(kind);
                                     }};
            build.control(QStringLiteral("root-add"), RuleFlowAddControlGeometry::bottom(1), std::move(menu),
                          QPointF(centre - kHalfCard, h));
        }
    } else {
        build.connector(
            QStringLiteral("root-branch"),
            RuleFlowConnectors::branch(placed.childCentres, placed.rowWidth, centre, false,
                                       RuleFlowLayoutMetrics::hasIncomingConnectors(options, root.children)),
            QPointF(0, h));
        build.row(root, QPointF(0, h + RuleFlowLayoutMetrics::branchConnectorHeight));
    }

    for (auto it = m_slots.begin(); it != m_slots.end();) {
        if (build.cards.contains(it.key())) {
            ++it;
            continue;
        }
        retire(it.value());
        m_cards.remove(it.key());
        it = m_slots.erase(it);
    }
    for (auto it = m_connectors.begin(); it != m_connectors.end();) {
        if (build.connectors.contains(it.key())) {
            ++it;
            continue;
        }
        delete it.value();
        it = m_connectors.erase(it);
    }
    for (auto it = m_addControls.begin(); it != m_addControls.end();) {
        if (build.controls.contains(it.key())) {
            ++it;
            continue;
        }
        retire(it.value());
        it = m_addControls.erase(it);
    }

    m_hasBuilt = true;
    m_drawingWidth = width;
    const QSizeF size = layout.contentSize();
    if (size != m_contentSize) {
        prepareGeometryChange();
        m_contentSize = size;
        emit contentSizeChanged(size);
    }
    emit layoutChanged();
}

QRectF RuleFlowCanvas::boundingRect() const { return QRectF(0, 0, m_drawingWidth, m_contentSize.height()); }

RuleFlowNodeFrames RuleFlowCanvas::nodeFrames() const {
    RuleFlowNodeFrames frames;
    for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it) {
        const RuleFlowNodeButton* card = it.value();
        frames.insert(it.key(),
                      card->mapRectToScene(QRectF(0, 0, RuleFlowNodeButton::width, card->targetHeight())));
    }
    return frames;
}

RuleFlowNodeButton* RuleFlowCanvas::card(const QUuid& nodeID) const { return m_cards.value(nodeID); }

RuleFlowAnimatedElement* RuleFlowCanvas::slot(const QUuid& nodeID) const { return m_slots.value(nodeID); }

RuleFlowAddNodeControlItem* RuleFlowCanvas::bottomAddControl(const QUuid& nodeID) const {
    if (nodeID == m_rule.ruleData.id) {
        return m_addControls.value(QStringLiteral("root-add"));
    }
    return m_addControls.value(QStringLiteral("bottom-add:") + nodeID.toString(QUuid::WithoutBraces));
}

RuleFlowAddNodeControlItem* RuleFlowCanvas::insertionControl(const QUuid& childID) const {
    return m_addControls.value(QStringLiteral("insert:") + childID.toString(QUuid::WithoutBraces));
}

std::optional<QPointF> RuleFlowCanvas::cardPosition(const QUuid& nodeID) const {
    const RuleFlowAnimatedElement* element = m_slots.value(nodeID);
    if (!element) {
        return std::nullopt;
    }
    const auto frame = m_namespace.frame(nodeID.toString(QUuid::WithoutBraces));
    // The namespace keeps frames in the drawing's top-level coordinates.
    return frame ? mapFromItem(topLevelItem(), frame->topLeft()) : element->pos();
}

void RuleFlowCanvas::commitEdit() {
    // Written back in every case, also when the edit was refused.
    if (m_onRuleChanged) {
        m_onRuleChanged(m_rule);
    }
    rebuild();
}

void RuleFlowCanvas::addRootChild(RuleNodeKind kind) { addChildNode(m_rule.ruleData.id, kind); }

void RuleFlowCanvas::addChildNode(const QUuid& nodeID, RuleNodeKind kind) {
    RuleFlowTreeEdits::addChildNode(m_rule, nodeID, kind, m_services.analytics);
    commitEdit();
}

void RuleFlowCanvas::insertNodeAbove(const QUuid& parentID, qsizetype index, RuleNodeKind kind) {
    RuleFlowTreeEdits::insertNodeAbove(m_rule, parentID, index, kind, m_services.analytics);
    commitEdit();
}

void RuleFlowCanvas::addConditionBranch(const QUuid& parentID, qsizetype index) {
    RuleFlowTreeEdits::addConditionBranch(m_rule, parentID, index, m_services.analytics);
    commitEdit();
}

void RuleFlowCanvas::deleteNode(const QUuid& parentID, qsizetype index) {
    const std::optional<QUuid> before = m_selectedNodeID;
    if (!RuleFlowTreeEdits::deleteNode(m_rule, parentID, index, m_selectedNodeID, m_services.analytics)) {
        return;
    }
    if (m_selectedNodeID != before && m_onSelectionChanged) {
        m_onSelectionChanged(m_selectedNodeID);
    }
    commitEdit();
}

void RuleFlowCanvas::deselectNode(const QUuid& nodeID) {
    if (!RuleFlowTreeEdits::deselectNode(m_selectedNodeID, nodeID)) {
        return;
    }
    if (m_onSelectionChanged) {
        m_onSelectionChanged(m_selectedNodeID);
    }
    rebuild();
}

void RuleFlowCanvas::presentMenu(const QList<FloatingContextMenuItem>& items, QPointF scenePosition) {
    QGraphicsView* view = viewOf(*this);
    if (!view) {
        return;
    }
    QMenu* menu = m_menus->makeMenu(items, view->viewport());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(view->viewport()->mapToGlobal(view->mapFromScene(scenePosition)));
}

void RuleFlowCanvas::showTooltip(const QGraphicsItem& item,
                                 std::optional<InstantTooltipConfiguration> configuration) {
    QGraphicsView* view = viewOf(*this);
    if (!view || !m_services.clock) {
        return;
    }
    if (!configuration) {
        // Rows and badges may overlap: only the item that owns the tooltip withdraws it.
        if (m_tooltipOwner != &item) {
            return;
        }
        m_tooltipOwner = nullptr;
        configuration = InstantTooltipConfiguration{};
        configuration->isEnabled = false;
    } else {
        m_tooltipOwner = &item;
        // The anchor is the viewport: the item's frames become its activation frames there.
        QList<QRectF> frames;
        for (const QRectF& frame :
             configuration->activationFrames.value_or(QList<QRectF>{item.boundingRect()})) {
            frames.append(view->mapFromScene(item.mapRectToScene(frame)).boundingRect());
        }
        configuration->activationFrames = frames;
    }
    if (!m_tooltip) {
        m_tooltip = new InstantTooltipAnchor(*view->viewport(), *m_services.clock, *configuration);
    } else {
        m_tooltip->setConfiguration(*configuration);
    }
}

} // namespace mivo
