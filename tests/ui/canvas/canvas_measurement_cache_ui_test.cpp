#include "canvas_test_support.h"
#include "ui/canvas/rule_flow_layout_metrics.h"

namespace mivo::test {
namespace {

class CanvasMeasurementCache : public ::testing::Test, public CanvasCacheFixture {};

RuleValidationIssue issue(QString message, std::optional<QUuid> node = std::nullopt) {
    RuleValidationIssue result;
    result.id = QUuid::createUuid();
    result.nodeID = node;
    result.message = std::move(message);
    return result;
}

TEST_F(CanvasMeasurementCache, MeasuresANodeOncePerStateOfWhatItsCardShows) {
    const QUuid named = QUuid::createUuid();
    const QUuid other = QUuid::createUuid();
    RuleNode root = canvasNode(RuleNodeKind::trigger, {leafAction()}, 1);
    root.children[0].instances.push_back(RuleComponentInstance{
        QUuid::createUuid(), RuleComponentKey(QStringLiteral("action.control.enable-rule")), {}});
    root.children[0].instances[0].configuration.values.insert_or_assign(
        QStringLiteral("targetRuleID"), RuleComponentValue::string(named.toString(QUuid::WithoutBraces)));
    RuleValueDisplayContext context;
    context.ruleTitlesByID.insert(named, QStringLiteral("Named"));
    context.ruleTitlesByID.insert(other, QStringLiteral("Other"));

    const auto first = cache.measurement(root.children[0], &root, context);
    EXPECT_EQ(cache.measurement(root.children[0], &root, context).nodeHeight, first.nodeHeight);
    EXPECT_EQ(presented, 1);

    // The context's own screens count for nothing, nor the titles of rules that the rule does
    // not name; connected screens and the named rule's title do, and so does its going away.
    context.screenTitlesByIdentifier.insert(QStringLiteral("HDMI-1"), QStringLiteral("Left"));
    context.ruleTitlesByID.insert(other, QStringLiteral("Renamed"));
    context.ruleTitlesByID.insert(QUuid::createUuid(), QStringLiteral("Added"));
    cache.measurement(root.children[0], &root, context);
    EXPECT_EQ(presented, 1);
    context.ruleTitlesByID.insert(named, QStringLiteral("Renamed"));
    cache.measurement(root.children[0], &root, context);
    EXPECT_EQ(presented, 2);
    context.ruleTitlesByID.remove(named);
    cache.measurement(root.children[0], &root, context);
    EXPECT_EQ(presented, 3);
    // No titles at all reads otherwise than a named rule missing among others.
    context.ruleTitlesByID.clear();
    cache.measurement(root.children[0], &root, context);
    EXPECT_EQ(presented, 4);
    screens.insert(QStringLiteral("DP-2"), QStringLiteral("Right"));
    cache.measurement(root.children[0], &root, context);
    EXPECT_EQ(presented, 5);
    EXPECT_EQ(cache.count(), 5);

    // Outside a rule every title counts.
    const RuleNode loose = leafAction();
    context.ruleTitlesByID.insert(other, QStringLiteral("Other"));
    cache.measurement(loose, nullptr, context);
    context.ruleTitlesByID.insert(other, QStringLiteral("Renamed"));
    cache.measurement(loose, nullptr, context);
    EXPECT_EQ(presented, 7);
}

TEST_F(CanvasMeasurementCache, KeyTextsNameEveryPart) {
    RuleNode node = leafAction();
    const QString bare = cache.signature(node, nullptr, {});
    EXPECT_TRUE(bare.contains(QStringLiteral("|root:|screens:|rules:|currentRule:"))) << bare.toStdString();
    EXPECT_TRUE(bare.endsWith(QStringLiteral("currentRule:")));

    screens = {{QStringLiteral("b"), QStringLiteral("Two")}, {QStringLiteral("a"), QStringLiteral("One")}};
    RuleValueDisplayContext context;
    const QUuid rule = QUuid::fromString(QStringLiteral("{0a000000-0000-0000-0000-000000000001}"));
    context.ruleTitlesByID.insert(rule, QStringLiteral("Night"));
    context.ruleTitlesByID.insert(QUuid::fromString(QStringLiteral("{0c000000-0000-0000-0000-000000000003}")),
                                  QStringLiteral("Not named"));
    context.currentRuleID = rule;
    node.instances.push_back(RuleComponentInstance{
        QUuid::createUuid(), RuleComponentKey(QStringLiteral("component.unselected")), {}});
    node.instances[0].configuration.values.insert_or_assign(
        QStringLiteral("a"),
        RuleComponentValue::array(
            {RuleComponentValue::string(QStringLiteral("0b000000-0000-0000-0000-000000000002")),
             RuleComponentValue::string(rule.toString(QUuid::WithoutBraces))}));
    const QString full = cache.signature(node, &node, context);
    EXPECT_TRUE(
        full.endsWith(QStringLiteral("|screens:a:One|b:Two|rules:0A000000-0000-0000-0000-000000000001:Night"
                                     "|0B000000-0000-0000-0000-000000000002 (unavailable)"
                                     "|currentRule:0A000000-0000-0000-0000-000000000001")))
        << full.toStdString();
    context.ruleTitlesByID.clear();
    EXPECT_TRUE(cache.signature(node, &node, context)
                    .contains(QStringLiteral("0B000000-0000-0000-0000-000000000002 (no titles)")));
}

TEST_F(CanvasMeasurementCache, TreeDigestsFollowEveryPartOfTheSignature) {
    RuleNode base = canvasNode(RuleNodeKind::condition, {leafAction()}, 1);
    base.instances[0].configuration.values[QStringLiteral("a")] =
        RuleComponentValue::string(QStringLiteral("x"));
    const QByteArray digest = RuleFlowNodeMeasurementCache::treeDigest(base);
    EXPECT_EQ(RuleFlowNodeMeasurementCache::treeDigest(RuleNode(base)), digest);

    const std::vector<std::pair<const char*, std::function<void(RuleNode&)>>> changes{
        {"title",
         [](RuleNode& n) {
             n.title = QStringLiteral("If ");
         }},
        {"match mode",
         [](RuleNode& n) {
             n.conditionMatchMode = RuleConditionMatchMode::or_;
         }},
        {"instance key",
         [](RuleNode& n) {
             n.instances[0].key = RuleComponentKey(QStringLiteral("k"));
         }},
        {"parameter value",
         [](RuleNode& n) {
             n.instances[0].configuration.values[QStringLiteral("a")] =
                 RuleComponentValue::string(QStringLiteral("y"));
         }},
        {"parameter name",
         [](RuleNode& n) {
             n.instances[0].configuration.values.clear();
             n.instances[0].configuration.values[QStringLiteral("b")] =
                 RuleComponentValue::string(QStringLiteral("x"));
         }},
        {"child",
         [](RuleNode& n) {
             n.children[0].title = QStringLiteral("Done");
         }},
        {"instance added",
         [](RuleNode& n) {
             n.instances.push_back(n.instances[0]);
         }},
        {"child id",
         [](RuleNode& n) {
             n.children[0].id = QUuid::createUuid();
         }},
    };
    for (const auto& [what, change] : changes) {
        RuleNode changed = base;
        change(changed);
        EXPECT_NE(RuleFlowNodeMeasurementCache::treeDigest(changed), digest) << what;
    }
}

TEST_F(CanvasMeasurementCache, EvictsTheOldestBatchAtTheLimit) {
    std::vector<RuleNode> nodes;
    for (int i = 0; i < 514; ++i) {
        nodes.push_back(leafAction());
    }
    for (int i = 0; i < 512; ++i) {
        cache.measurement(nodes[i], nullptr, {});
    }
    EXPECT_EQ(cache.count(), 512);
    cache.measurement(nodes[512], nullptr, {});
    EXPECT_EQ(cache.count(), 385);
    // The oldest went; a later one stayed.
    cache.measurement(nodes[0], nullptr, {});
    EXPECT_EQ(presented, 514);
    cache.measurement(nodes[200], nullptr, {});
    EXPECT_EQ(presented, 514);
}

TEST_F(CanvasMeasurementCache, ValidationChangesEmptyItOncePerChange) {
    const RuleNode node = leafAction();
    const auto fill = [&] {
        cache.measurement(node, nullptr, {});
    };
    const std::vector<RuleValidationIssue> issues{issue(QStringLiteral("Choose a variable"), node.id)};
    fill();
    cache.updateValidationSignature(issues);
    EXPECT_EQ(cache.count(), 0);
    fill();
    cache.updateValidationSignature({issue(QStringLiteral("Choose a variable"), node.id)});
    EXPECT_EQ(cache.count(), 1);
    cache.updateValidationSignature({issue(QStringLiteral("Pick a variable"), node.id)});
    EXPECT_EQ(cache.count(), 0);

    RuleValidationIssue warning = issue(QStringLiteral("Slow"));
    warning.severity = RuleValidationSeverity::warning;
    EXPECT_EQ(RuleFlowNodeMeasurementCache::validationSignature({issue(QStringLiteral("Bad")), warning}),
              QStringLiteral("error:::Bad|warning:::Slow"));
    EXPECT_EQ(RuleFlowNodeMeasurementCache::validationSignature({}), QString());
}

TEST_F(CanvasMeasurementCache, KeepsEveryNodeOfALargeRuleItWasTold) {
    // 1,093 nodes: the plain 512-entry limit would drop each entry before its next use.
    const RuleNode root = canvasFan(7, 3, 0);
    const RuleFlowLayout first(root, {}, 1, cache);
    ASSERT_EQ(first.nodeCount(), 1093);
    cache.setRuleNodeCount(first.nodeCount());
    EXPECT_EQ(cache.entryLimit(), 1221);
    const RuleFlowLayout told(root, {}, 1, cache);
    const int measured = cache.measureCount();
    const RuleFlowLayout again(root, {}, 1, cache);
    EXPECT_EQ(cache.measureCount(), measured);
    EXPECT_EQ(again.contentSize(), told.contentSize());
    // A card asking on its own finds what the pass stored.
    cache.measurement(root.children[1].children[2], &root, {});
    EXPECT_EQ(cache.measureCount(), measured);

    cache.setRuleNodeCount(10);
    EXPECT_EQ(cache.entryLimit(), 512);
}

} // namespace
} // namespace mivo::test
