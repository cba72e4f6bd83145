#pragma once

#include "model/document/automation_rule.h"
#include "model/document/rule_node.h"
#include "model/schema/value_formatting.h"
#include "ui/canvas/rule_flow_text_metrics.h"

#include <QHash>
#include <QList>
#include <QSizeF>
#include <vector>

// The canvas geometry of a rule's tree at scale 1: cards 260 wide, sibling slots 20 apart, 56 of
// margin left and right, 44 between a card and its children row, 68 for the add band below a
// leaf and the insertion band above a condition or action child. Every function takes a scale s
// and works with max(0.001, s). A parent is centred between its outermost children; a child's
// slot is max(card width, its children's row width, its centre + half a card). Card heights come
// from the measurement cache. Main thread.

namespace mivo {

class RuleFlowNodeMeasurementCache;

namespace RuleFlowLayoutMetrics {

inline constexpr qreal nodeWidth = 260;
inline constexpr qreal siblingSpacing = 20;
inline constexpr qreal canvasHorizontalPadding = 56;
inline constexpr qreal branchConnectorHeight = 44;
inline constexpr qreal addControlHeight = 68;
inline constexpr qreal minimumScale = 0.001;

qreal effectiveScale(qreal scale);

/// The kinds that can be added below a node of `kind`: condition, then action.
QList<RuleNodeKind> childOptions(RuleNodeKind kind);

/// The width of the row the children form; an empty row still reserves one card.
qreal rowWidth(const std::vector<RuleNode>& children, qreal scale);
/// Each child's centre from the row's left edge; empty for no children.
QList<qreal> childCentres(const std::vector<RuleNode>& children, qreal scale);
/// The parent's centre over the row: halfway between the first and the last child's centres.
qreal centreOfChildren(const std::vector<RuleNode>& children, qreal scale);

/// A condition or action child below a parent that offers child kinds has an insertion band.
bool hasIncomingConnector(RuleNodeKind kind, const QList<RuleNodeKind>& parentOptions);
bool hasIncomingConnectors(const QList<RuleNodeKind>& options, const std::vector<RuleNode>& children);

/// The height of the node's whole column: card, then its add band or its children row.
qreal flowHeight(const RuleNode& node, const RuleNode* rootNode, const RuleValueDisplayContext& context,
                 qreal scale, RuleFlowNodeMeasurementCache& cache);
/// The children row's height: its tallest entry, an entry being a column plus its insertion band.
qreal rowHeight(const QList<RuleNodeKind>& parentOptions, const RuleNode* rootNode,
                const RuleValueDisplayContext& context, const std::vector<RuleNode>& children, qreal scale,
                RuleFlowNodeMeasurementCache& cache);
/// The canvas document's size: the root's slot plus the margins, by the rule's column height.
QSizeF contentSize(const AutomationRule& rule, const RuleValueDisplayContext& context, qreal scale,
                   RuleFlowNodeMeasurementCache& cache);

} // namespace RuleFlowLayoutMetrics

/// One layout pass over a rule's tree: every node's slot width, centre, child centres and column
/// height, computed once (each node visited once) for the views of the pass to read. Nodes are
/// looked up by address, so the tree must outlive the layout and stay unchanged.
class RuleFlowLayout final {
public:
    struct NodeLayout {
        /// The card height at scale 1 from the cache, times the scale.
        qreal cardHeight = 0;
        qreal slotWidth = 0;
        /// The card's centre from the slot's left edge.
        qreal centre = 0;
        /// The children's centres from their row's left edge.
        QList<qreal> childCentres;
        qreal rowWidth = 0;
        qreal columnHeight = 0;
        /// Height of the children row; 0 for a leaf.
        qreal rowHeight = 0;
        /// What the card draws, from the same measurement.
        RuleFlowPreviewPresentations previewPresentations;
    };

    RuleFlowLayout(const RuleNode& root, const RuleValueDisplayContext& context, qreal scale,
                   RuleFlowNodeMeasurementCache& cache);

    /// Null for a node outside the laid-out tree.
    const NodeLayout* find(const RuleNode& node) const;
    QSizeF contentSize() const { return m_contentSize; }
    int nodeCount() const { return int(m_nodes.size()); }

private:
    QHash<const RuleNode*, NodeLayout> m_nodes;
    QSizeF m_contentSize;
};

} // namespace mivo
