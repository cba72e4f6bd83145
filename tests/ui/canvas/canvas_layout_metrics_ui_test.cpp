#include "canvas_test_support.h"
#include "ui/canvas/rule_flow_layout_metrics.h"

#include <QElapsedTimer>

namespace mivo::test {
namespace {

namespace L = RuleFlowLayoutMetrics;

class CanvasLayoutMetrics : public ::testing::Test, public CanvasCacheFixture {
protected:
    qreal measured(const RuleNode& node, const RuleNode& root) {
        return cache.measurement(node, &root, {}).nodeHeight;
    }
};

TEST_F(CanvasLayoutMetrics, TriggerWithTwoLeafActions) {
    AutomationRule rule;
    rule.ruleData =
        canvasNode(RuleNodeKind::trigger, {canvasNode(RuleNodeKind::action, {}, 2), leafAction()}, 1);
    const RuleNode& root = rule.ruleData;
    EXPECT_EQ(L::childCentres(root.children, 1), (QList<qreal>{130, 410}));
    EXPECT_EQ(L::rowWidth(root.children, 1), 540);
    EXPECT_EQ(L::centreOfChildren(root.children, 1), 270);

    const qreal mt = measured(root, root);
    const qreal m1 = measured(root.children[0], root);
    const qreal m2 = measured(root.children[1], root);
    EXPECT_GT(m1, m2);
    const QSizeF size = L::contentSize(rule, {}, 1, cache);
    EXPECT_EQ(size, QSizeF(652, mt + 44 + std::max(m1, m2) + 136));
    EXPECT_EQ(L::flowHeight(root.children[1], &root, {}, 1, cache), m2 + 68);
    EXPECT_EQ(L::rowHeight(L::childOptions(RuleNodeKind::trigger), &root, {}, root.children, 1, cache),
              std::max(m1, m2) + 136);

    const RuleFlowLayout layout(root, {}, 1, cache);
    const RuleFlowLayout::NodeLayout* top = layout.find(root);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->childCentres, (QList<qreal>{130, 410}));
    EXPECT_EQ(top->centre, 270);
    EXPECT_EQ(top->slotWidth, 540);
    EXPECT_EQ(layout.find(root.children[1])->columnHeight, m2 + 68);
    EXPECT_EQ(layout.contentSize(), size);
    EXPECT_EQ(layout.find(leafAction()), nullptr);
}

TEST_F(CanvasLayoutMetrics, RootWithoutChildrenAndEmptyRows) {
    AutomationRule rule;
    rule.ruleData = canvasNode(RuleNodeKind::trigger);
    EXPECT_EQ(L::contentSize(rule, {}, 1, cache), QSizeF(372, measured(rule.ruleData, rule.ruleData) + 68));
    EXPECT_TRUE(L::childCentres({}, 1).isEmpty());
    EXPECT_EQ(L::rowWidth({}, 1), 260);
    EXPECT_EQ(L::centreOfChildren({}, 1), 130);
    const qreal card = std::ceil(std::ceil(std::max(RuleFlowTextMetrics::titleLineHeight(), 19.0) + 5 +
                                           RuleFlowTextMetrics::bodyLineHeight()) +
                                 22);
    EXPECT_EQ(L::rowHeight({}, nullptr, {}, {}, 2, cache), 2 * card);
}

TEST_F(CanvasLayoutMetrics, ScaleZeroOrBelowActsAsTheMinimum) {
    const std::vector<RuleNode> two{leafAction(), leafAction()};
    for (qreal scale : {0.0, -3.0}) {
        EXPECT_DOUBLE_EQ(L::rowWidth({}, scale), 0.26);
        EXPECT_DOUBLE_EQ(L::rowWidth(two, scale), 0.54);
        AutomationRule rule;
        rule.ruleData = canvasNode(RuleNodeKind::trigger);
        EXPECT_DOUBLE_EQ(L::contentSize(rule, {}, scale, cache).width(), 0.372);
    }
}

TEST_F(CanvasLayoutMetrics, ParentsSitBetweenTheirOutermostChildren) {
    // The first child holds three leaves, the second is a leaf, a condition child has none.
    const RuleNode wide = canvasNode(RuleNodeKind::action, {leafAction(), leafAction(), leafAction()});
    const RuleNode lone = canvasNode(RuleNodeKind::condition, {leafAction()});
    const RuleNode root = canvasNode(RuleNodeKind::trigger, {wide, leafAction(), lone});
    // wide: centres 130, 410, 690, so its centre is 410 and its slot 820.
    EXPECT_EQ(L::centreOfChildren(wide.children, 1), 410);
    EXPECT_EQ(L::childCentres(root.children, 1), (QList<qreal>{410, 840 + 130, 1120 + 130}));
    EXPECT_EQ(L::centreOfChildren(root.children, 1), (410 + 1250) / 2.0);
    EXPECT_EQ(L::centreOfChildren(lone.children, 1), 130);

    const RuleFlowLayout layout(root, {}, 1, cache);
    EXPECT_EQ(layout.find(root)->childCentres, L::childCentres(root.children, 1));
    EXPECT_EQ(layout.find(root)->rowWidth, L::rowWidth(root.children, 1));
    EXPECT_EQ(layout.find(root)->columnHeight, L::flowHeight(root, &root, {}, 1, cache));
    // The row is as tall as its tallest column plus its insertion band.
    EXPECT_EQ(layout.find(root)->rowHeight, layout.find(root.children[0])->columnHeight + 68);

    EXPECT_TRUE(L::hasIncomingConnector(RuleNodeKind::action, L::childOptions(RuleNodeKind::trigger)));
    EXPECT_FALSE(L::hasIncomingConnector(RuleNodeKind::trigger, L::childOptions(RuleNodeKind::action)));
    EXPECT_FALSE(L::hasIncomingConnector(RuleNodeKind::condition, {}));
    EXPECT_FALSE(
        L::hasIncomingConnectors(L::childOptions(RuleNodeKind::action), {canvasNode(RuleNodeKind::trigger)}));
}

TEST_F(CanvasLayoutMetrics, DeepChainLaysOutInLinearWork) {
    const RuleNode root = canvasChain(256);
    QElapsedTimer timer;
    timer.start();
    const RuleFlowLayout layout(root, {}, 1, cache);
    EXPECT_EQ(layout.nodeCount(), 256);
    EXPECT_EQ(layout.contentSize().width(), 372);
    EXPECT_EQ(L::rowWidth(root.children, 1), 260);
    EXPECT_LT(timer.elapsed(), 30000);
}

} // namespace
} // namespace mivo::test
