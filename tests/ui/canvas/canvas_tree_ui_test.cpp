#include "canvas_view_fixture.h"
#include "model/json/json_coding.h"
#include "ui/canvas/rule_flow_add_node_controls.h"
#include "ui/canvas/rule_flow_tree_edits.h"

namespace mivo::test {
namespace {

namespace Edits = RuleFlowTreeEdits;

TEST(CanvasAddControls, LabelMenuAndGeometry) {
    pinTestFont();
    const RuleFlowAddControlLabel label = RuleFlowAddNodeMenu::label();
    EXPECT_EQ(label.width(),
              7 + 24 + RuleFlowAddControlLabel::textWidth(QStringLiteral("Add Node")) + 7 + 12);
    EXPECT_EQ(RuleFlowAddControlLabel::height, 24);

    RuleFlowAddNodeMenu menu{{RuleNodeKind::condition, RuleNodeKind::action}, {}, {}};
    QStringList titles;
    for (const auto& item : menu.items()) {
        titles.append(item.title);
    }
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Condition"), QStringLiteral("Action")}));
    menu.addConditionBranch = [] {
    };
    menu.options = {};
    ASSERT_EQ(menu.items().size(), 2);
    EXPECT_EQ(menu.items()[0].title, QStringLiteral("Condition Branch"));
    EXPECT_EQ(menu.items()[1].role, FloatingContextMenuItem::Role::separator);

    const auto insertion = RuleFlowAddControlGeometry::insertion(
        300, 150, RuleFlowAddNodeControlLayout::conditionNodeInsertion, true, true);
    EXPECT_EQ(insertion.frame, QSizeF(300, 68));
    EXPECT_EQ(insertion.lineLength, 61);
    EXPECT_EQ(*insertion.arrowTopLeft + QPointF(3.5, 7), QPointF(150, 68)) << "the arrow's tip";
    EXPECT_EQ(insertion.plusTopLeft, QPointF(138, 0));
    EXPECT_EQ(
        RuleFlowAddControlGeometry::insertion(300, 150, RuleFlowAddNodeControlLayout::branch, true, false)
            .lineLength,
        44);

    const auto two = RuleFlowAddControlGeometry::bottom(2);
    EXPECT_EQ(two.frame.width(), 616);
    EXPECT_EQ(two.lineX, 308);
    const auto none = RuleFlowAddControlGeometry::bottom(0);
    EXPECT_EQ(none.frame.width(), 0);
    EXPECT_EQ(none.lineX, 130);
    EXPECT_EQ(none.plusTopLeft, QPointF(118, 44));
    EXPECT_EQ(none.lineLength, 56);
}

using TreeFixture = CanvasViewFixture;

TEST_F(TreeFixture, RootWithoutChildrenOffersConditionAndAction) {
    show(canvasNode(RuleNodeKind::trigger));
    EXPECT_EQ(canvas->drawingWidth(), 260);
    EXPECT_EQ(canvas->cardPosition(rule.ruleData.id), QPointF(0, 0));
    RuleFlowAddNodeControlItem* add = canvas->bottomAddControl(rule.ruleData.id);
    ASSERT_TRUE(add);
    QStringList titles;
    for (const auto& item : add->menu().items()) {
        titles.append(item.title);
    }
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Condition"), QStringLiteral("Action")}));
    EXPECT_FALSE(canvas->card(rule.ruleData.id)->canDelete());

    // A trigger under the root: the click is sent and the unchanged rule written back.
    canvas->addRootChild(RuleNodeKind::trigger);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0], rule);
    EXPECT_EQ(trackedNames(), QStringList{QStringLiteral("Canvas - Click Add Node")});

    add->menu().items()[1].action();
    ASSERT_EQ(writes.size(), 2u);
    ASSERT_EQ(writes[1].ruleData.children.size(), 1u);
    EXPECT_EQ(writes[1].ruleData.children[0].title, QStringLiteral("Do"));
    EXPECT_FALSE(canvas->bottomAddControl(rule.ruleData.id)) << "the root has a child now";
}

TEST_F(TreeFixture, TwoLeavesCentreTheRootAndLeavesGetTheirAddBand) {
    const RuleNode a = leafAction();
    const RuleNode b = leafAction();
    show(canvasNode(RuleNodeKind::trigger, {a, b}));
    EXPECT_EQ(canvas->drawingWidth(), 540);
    EXPECT_EQ(canvas->cardPosition(rule.ruleData.id), QPointF(140, 0));
    const qreal rootHeight = canvas->card(rule.ruleData.id)->targetHeight();
    const qreal top = rootHeight + 44 + 68;
    EXPECT_EQ(canvas->cardPosition(a.id), QPointF(0, top));
    EXPECT_EQ(canvas->cardPosition(b.id), QPointF(280, top)) << "260 and 20 of trailing space";

    // A leaf's unit: the card, then the add control from one point above its bottom edge.
    const qreal m = canvas->card(a.id)->targetHeight();
    RuleFlowAddNodeControlItem* add = canvas->bottomAddControl(a.id);
    ASSERT_TRUE(add);
    EXPECT_EQ(add->pos(), QPointF(0, top + m - 1));
    EXPECT_EQ(add->geometry().frame, QSizeF(260, 68));
    ASSERT_TRUE(canvas->insertionControl(b.id));
    EXPECT_EQ(canvas->insertionControl(b.id)->pos(), QPointF(280, rootHeight + 44));
}

TEST_F(TreeFixture, InsertingAboveAChildAndAddingAConditionBranch) {
    const RuleNode a = leafAction();
    show(canvasNode(RuleNodeKind::trigger, {a}));
    canvas->insertionControl(a.id)->menu().items()[2].action(); // "Condition", after the branch item
    ASSERT_EQ(writes.size(), 1u);
    const RuleNode& inserted = writes[0].ruleData.children[0];
    EXPECT_EQ(inserted.title, QStringLiteral("If"));
    ASSERT_EQ(inserted.children.size(), 1u);
    EXPECT_EQ(inserted.children[0].id, a.id);
    auto events = tracked();
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].first, QStringLiteral("Canvas - Click Add Node"));
    EXPECT_EQ(events[1].first, QStringLiteral("Rule - Node Added"));
    EXPECT_EQ(events[1].second.value(QStringLiteral("parent_node_id")),
              TelemetryValue(uuidText(rule.ruleData.id)));
    EXPECT_EQ(events[1].second.value(QStringLiteral("creation_source")),
              TelemetryValue(QStringLiteral("node_add")));

    canvas->insertionControl(inserted.id)->menu().items()[0].action(); // "Condition Branch"
    const auto& row = writes.back().ruleData.children;
    ASSERT_EQ(row.size(), 2u);
    EXPECT_EQ(row[1].title, QStringLiteral("If"));
    ASSERT_EQ(row[1].children.size(), 1u);
    EXPECT_EQ(row[1].children[0].title, QStringLiteral("Do"));
    events = tracked();
    ASSERT_EQ(events.size(), 5);
    EXPECT_EQ(events[2].first, QStringLiteral("Canvas - Click Add Condition Branch"));
    EXPECT_EQ(events[3].second.value(QStringLiteral("node_kind")),
              TelemetryValue(QStringLiteral("condition")));
    EXPECT_EQ(events[4].second.value(QStringLiteral("node_kind")), TelemetryValue(QStringLiteral("action")));
    EXPECT_EQ(events[4].second.value(QStringLiteral("creation_source")),
              TelemetryValue(QStringLiteral("condition_branch")));
}

TEST_F(TreeFixture, DeletionsPromoteChildrenAndKeepOrClearTheSelection) {
    const RuleNode x = leafAction();
    const RuleNode y = leafAction();
    const RuleNode condition = canvasNode(RuleNodeKind::condition, {x, y});
    const RuleNode inner = leafAction();
    const RuleNode trigger = canvasNode(RuleNodeKind::trigger, {inner});
    const RuleNode root = canvasNode(RuleNodeKind::trigger, {condition, trigger});

    struct Case {
        qsizetype index;
        std::optional<QUuid> selection;
        std::vector<QUuid> row;
        std::optional<QUuid> selectionAfter;
    };
    for (const Case& c : std::vector<Case>{
             // The condition's children take its place; a selection on one of them stays.
             {0, y.id, {x.id, y.id, trigger.id}, y.id},
             // A trigger goes with its subtree, and a selection inside it goes too.
             {1, inner.id, {condition.id}, std::nullopt},
             // Another node's selection is left alone.
             {1, x.id, {condition.id}, x.id},
             {5, x.id, {condition.id, trigger.id}, x.id},
         }) {
        AutomationRule edited;
        edited.ruleData = root;
        std::optional<QUuid> selection = c.selection;
        Edits::deleteNode(edited, root.id, c.index, selection, nullptr);
        std::vector<QUuid> row;
        for (const RuleNode& child : edited.ruleData.children) {
            row.push_back(child.id);
        }
        EXPECT_EQ(row, c.row) << c.index;
        EXPECT_EQ(selection, c.selectionAfter) << c.index;
    }
    std::optional<QUuid> selection = x.id;
    EXPECT_FALSE(Edits::deselectNode(selection, y.id));
    EXPECT_EQ(selection, x.id);
}

TEST_F(TreeFixture, ZoomingMeasuresNothingAndMovesNoItem) {
    const RuleNode a = leafAction();
    const RuleNode b = leafAction();
    show(canvasNode(RuleNodeKind::trigger, {a, canvasNode(RuleNodeKind::condition, {b})}));
    const int measured = cache.measureCount();
    const RuleFlowNodeFrames before = canvas->nodeFrames();
    view.setTransform(QTransform::fromScale(1.5, 1.5));
    UiEnvironment::set(view, UiEnvironment::of(&view).withRuleFlowZoomScale(1.5));
    canvas->environmentChanged();
    view.viewport()->repaint();
    settle();
    EXPECT_EQ(cache.measureCount(), measured);
    EXPECT_EQ(canvas->nodeFrames(), before);
}

} // namespace
} // namespace mivo::test
