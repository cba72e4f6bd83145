#include "ui/canvas/rule_flow_layout_metrics.h"

#include "ui/canvas/rule_flow_node_measurement_cache.h"
#include "ui/canvas/rule_flow_text_metrics.h"

#include <algorithm>
#include <cmath>

namespace mivo {

namespace {

// A child's place in its parent's row: its slot width and its centre within the slot.
struct SlotGeometry {
    qreal slotWidth = 0;
    qreal centre = 0;
};

struct RowPlacement {
    QList<qreal> centres;
    qreal rowWidth = 0;
    qreal parentCentre = 0;
};

struct Lengths {
    qreal s;
    qreal W;
    qreal G;
    explicit Lengths(qreal scale)
        : s(RuleFlowLayoutMetrics::effectiveScale(scale))
        , W(RuleFlowLayoutMetrics::nodeWidth * s)
        , G(RuleFlowLayoutMetrics::siblingSpacing * s) {}
};

RowPlacement placeRow(const QList<SlotGeometry>& children, const Lengths& l) {
    RowPlacement row;
    if (children.isEmpty()) {
        row.rowWidth = l.W;
        row.parentCentre = l.W / 2;
        return row;
    }
    qreal x = 0;
    row.centres.reserve(children.size());
    for (const SlotGeometry& child : children) {
        row.centres.append(x + child.centre);
        x += child.slotWidth + l.G;
    }
    row.rowWidth = x - l.G;
    row.parentCentre = (row.centres.first() + row.centres.last()) / 2;
    return row;
}

SlotGeometry slotOf(const RowPlacement& row, const Lengths& l) {
    return {std::max({l.W, row.rowWidth, row.parentCentre + l.W / 2}), row.parentCentre};
}

SlotGeometry geometry(const RuleNode& node, const Lengths& l);

QList<SlotGeometry> geometries(const std::vector<RuleNode>& children, const Lengths& l) {
    QList<SlotGeometry> result;
    result.reserve(qsizetype(children.size()));
    for (const RuleNode& child : children) {
        result.append(geometry(child, l));
    }
    return result;
}

SlotGeometry geometry(const RuleNode& node, const Lengths& l) {
    return slotOf(placeRow(geometries(node.children, l), l), l);
}

qreal columnHeight(const RuleNode& node, RuleFlowNodeMeasurementCache::Pass& pass, const Lengths& l);

qreal rowHeightOf(const QList<RuleNodeKind>& options, const std::vector<RuleNode>& children,
                  RuleFlowNodeMeasurementCache::Pass& pass, const Lengths& l) {
    if (children.empty()) {
        const qreal card = std::ceil(std::ceil(std::max(RuleFlowTextMetrics::titleLineHeight(), 19.0) + 5 +
                                               RuleFlowTextMetrics::bodyLineHeight()) +
                                     22);
        return l.s * card;
    }
    qreal tallest = 0;
    for (const RuleNode& child : children) {
        const qreal band = RuleFlowLayoutMetrics::hasIncomingConnector(child.kind, options)
                               ? RuleFlowLayoutMetrics::addControlHeight * l.s
                               : 0;
        tallest = std::max(tallest, columnHeight(child, pass, l) + band);
    }
    return tallest;
}

qreal columnHeight(const RuleNode& node, RuleFlowNodeMeasurementCache::Pass& pass, const Lengths& l) {
    const QList<RuleNodeKind> options = RuleFlowLayoutMetrics::childOptions(node.kind);
    qreal height = pass.measurement(node).nodeHeight * l.s;
    if (node.children.empty()) {
        return height + (options.isEmpty() ? 0 : RuleFlowLayoutMetrics::addControlHeight * l.s);
    }
    return height + RuleFlowLayoutMetrics::branchConnectorHeight * l.s +
           rowHeightOf(options, node.children, pass, l);
}

} // namespace

namespace RuleFlowLayoutMetrics {

qreal effectiveScale(qreal scale) { return std::max(minimumScale, scale); }

QList<RuleNodeKind> childOptions(RuleNodeKind) {
    // The same for every kind; one shared list, so a layout pass allocates none per node.
    static const QList<RuleNodeKind> options{RuleNodeKind::condition, RuleNodeKind::action};
    return options;
}

qreal rowWidth(const std::vector<RuleNode>& children, qreal scale) {
    const Lengths l(scale);
    return placeRow(geometries(children, l), l).rowWidth;
}

QList<qreal> childCentres(const std::vector<RuleNode>& children, qreal scale) {
    const Lengths l(scale);
    return placeRow(geometries(children, l), l).centres;
}

qreal centreOfChildren(const std::vector<RuleNode>& children, qreal scale) {
    const Lengths l(scale);
    return placeRow(geometries(children, l), l).parentCentre;
}

bool hasIncomingConnector(RuleNodeKind kind, const QList<RuleNodeKind>& parentOptions) {
    return (kind == RuleNodeKind::condition || kind == RuleNodeKind::action) && !parentOptions.isEmpty();
}

bool hasIncomingConnectors(const QList<RuleNodeKind>& options, const std::vector<RuleNode>& children) {
    return std::any_of(children.begin(), children.end(),
                       [&](const RuleNode& child) { return hasIncomingConnector(child.kind, options); });
}

qreal flowHeight(const RuleNode& node, const RuleNode* rootNode, const RuleValueDisplayContext& context,
                 qreal scale, RuleFlowNodeMeasurementCache& cache) {
    RuleFlowNodeMeasurementCache::Pass pass(cache, rootNode, context);
    return columnHeight(node, pass, Lengths(scale));
}

qreal rowHeight(const QList<RuleNodeKind>& parentOptions, const RuleNode* rootNode,
                const RuleValueDisplayContext& context, const std::vector<RuleNode>& children, qreal scale,
                RuleFlowNodeMeasurementCache& cache) {
    RuleFlowNodeMeasurementCache::Pass pass(cache, rootNode, context);
    return rowHeightOf(parentOptions, children, pass, Lengths(scale));
}

QSizeF contentSize(const AutomationRule& rule, const RuleValueDisplayContext& context, qreal scale,
                   RuleFlowNodeMeasurementCache& cache) {
    return RuleFlowLayout(rule.ruleData, context, scale, cache).contentSize();
}

} // namespace RuleFlowLayoutMetrics

namespace {

// Every node's tree digest, children before their parent (post-order). The root's digest, the
// last one, is part of every measurement key, so all digests come before the first measurement.
QByteArray collectDigests(const RuleNode& node, std::vector<QByteArray>& digests) {
    QList<QByteArray> children;
    children.reserve(qsizetype(node.children.size()));
    for (const RuleNode& child : node.children) {
        children.append(collectDigests(child, digests));
    }
    digests.push_back(RuleFlowNodeMeasurementCache::treeDigest(node, children));
    return digests.back();
}

struct LayoutBuilder {
    QHash<const RuleNode*, RuleFlowLayout::NodeLayout>& nodes;
    RuleFlowNodeMeasurementCache::Pass& pass;
    const Lengths& l;
    // Consumed in the order they were collected.
    const std::vector<QByteArray>& digests;
    std::size_t nextDigest = 0;

    const RuleFlowLayout::NodeLayout& visit(const RuleNode& node) {
        RuleFlowLayout::NodeLayout layout;
        const QList<RuleNodeKind> options = RuleFlowLayoutMetrics::childOptions(node.kind);
        QList<SlotGeometry> children;
        children.reserve(qsizetype(node.children.size()));
        qreal tallest = 0;
        for (const RuleNode& child : node.children) {
            const RuleFlowLayout::NodeLayout& placed = visit(child);
            children.append({placed.slotWidth, placed.centre});
            const qreal band = RuleFlowLayoutMetrics::hasIncomingConnector(child.kind, options)
                                   ? RuleFlowLayoutMetrics::addControlHeight * l.s
                                   : 0;
            tallest = std::max(tallest, placed.columnHeight + band);
        }
        const RowPlacement row = placeRow(children, l);
        const SlotGeometry slot = slotOf(row, l);
        RuleFlowNodeMeasurementCache::Measurement measured = pass.measurement(node, digests[nextDigest++]);
        layout.cardHeight = measured.nodeHeight * l.s;
        layout.previewPresentations = std::move(measured.previewPresentations);
        layout.slotWidth = slot.slotWidth;
        layout.centre = slot.centre;
        layout.childCentres = row.centres;
        layout.rowWidth = row.rowWidth;
        if (node.children.empty()) {
            layout.columnHeight =
                layout.cardHeight + (options.isEmpty() ? 0 : RuleFlowLayoutMetrics::addControlHeight * l.s);
        } else {
            layout.rowHeight = tallest;
            layout.columnHeight =
                layout.cardHeight + RuleFlowLayoutMetrics::branchConnectorHeight * l.s + tallest;
        }
        return *nodes.insert(&node, std::move(layout));
    }
};

} // namespace

RuleFlowLayout::RuleFlowLayout(const RuleNode& root, const RuleValueDisplayContext& context, qreal scale,
                               RuleFlowNodeMeasurementCache& cache) {
    const Lengths l(scale);
    std::vector<QByteArray> digests;
    const QByteArray rootDigest = collectDigests(root, digests);
    m_nodes.reserve(qsizetype(digests.size()));
    RuleFlowNodeMeasurementCache::Pass pass(cache, &root, rootDigest, context);
    LayoutBuilder builder{m_nodes, pass, l, digests};
    const NodeLayout rootLayout = builder.visit(root);
    const qreal body =
        root.children.empty() ? l.W : std::max(rootLayout.centre + l.W / 2, rootLayout.rowWidth);
    m_contentSize = QSizeF(2 * RuleFlowLayoutMetrics::canvasHorizontalPadding * l.s + std::max(l.W, body),
                           rootLayout.columnHeight);
}

const RuleFlowLayout::NodeLayout* RuleFlowLayout::find(const RuleNode& node) const {
    const auto found = m_nodes.constFind(&node);
    return found == m_nodes.constEnd() ? nullptr : &*found;
}

} // namespace mivo
