#include "model/document/rule_document_limits.h"
#include "model/document/rule_node_tree.h"
#include "model/rule_document_fixtures.h"

#include <gtest/gtest.h>

using namespace mivo;
using namespace mivo::test;

namespace {

// The tree as text: kind initial and, for fixture nodes, the number; new nodes by title.
std::string shape(const RuleNode& node) {
    std::string text = node.title == "If" || node.title == "Do" || node.title == "When"
                           ? node.title.toStdString()
                           : storedString(node.kind).left(1).toStdString() +
                                 std::to_string(node.id.toString().mid(25, 12).toInt());
    if (!node.children.empty()) {
        text += "(";
        for (std::size_t i = 0; i < node.children.size(); ++i) {
            text += (i ? " " : "") + shape(node.children[i]);
        }
        text += ")";
    }
    return text;
}

RuleNode chain(int levels) {
    RuleNode root = trigger(1);
    RuleNode* last = &root;
    for (int level = 2; level <= levels; ++level) {
        last->children.push_back(action(level));
        last = &last->children.back();
    }
    return root;
}

} // namespace

TEST(RuleNodeTreeTest, InsertNodeAddsOrGathersAConditionBelowTheOwner) {
    const struct {
        RuleNode root;
        std::string after;
        std::size_t additions;
    } cases[] = {
        {trigger(1, {action(2), trigger(3), action(4)}), "t1(If(a2 a4) t3)", 1},
        {trigger(1, {condition(2), action(3)}), "t1(c2 a3 If(Do))", 2},
        {trigger(1), "t1(If(Do))", 2},
        {trigger(1, {trigger(2)}), "t1(t2 If(Do))", 2},
    };
    for (auto c : cases) {
        const auto additions = insertNode(c.root, uuid(1));
        EXPECT_EQ(shape(c.root), c.after);
        ASSERT_EQ(additions.size(), c.additions);
        EXPECT_EQ(additions[0].parentNodeID, uuid(1));
        EXPECT_EQ(additions[0].kind, RuleNodeKind::condition);
        if (c.additions == 2) {
            EXPECT_EQ(additions[1].parentNodeID, additions[0].nodeID);
            EXPECT_EQ(additions[1].kind, RuleNodeKind::action);
        }
        EXPECT_TRUE(c.root.containsNode(additions.back().nodeID));
    }
    RuleNode nested = trigger(1, {action(2, {action(3)})});
    ASSERT_EQ(insertNode(nested, uuid(2)).size(), 1u);
    EXPECT_EQ(shape(nested), "t1(a2(If(a3)))");
    EXPECT_TRUE(insertNode(nested, uuid(99)).empty());
}

TEST(RuleNodeTreeTest, AppendActionFollowsTheLastActionChain) {
    const struct {
        RuleNode root;
        int parent; // 0: the new node's parent is the owner
        std::string after;
    } cases[] = {
        {trigger(1, {action(2, {action(3)})}), 3, "t1(a2(a3(Do)))"},
        {trigger(1, {condition(2, {condition(4)})}), 2, "t1(c2(c4 Do))"},
        {trigger(1, {trigger(2)}), 0, "t1(t2 Do)"},
        {trigger(1, {action(2), condition(3, {action(4, {condition(5), action(6)}), action(7)}), trigger(8)}),
         7, "t1(a2 c3(a4(c5 a6) a7(Do)) t8)"},
    };
    for (auto c : cases) {
        const auto additions = appendActionNode(c.root, uuid(1));
        EXPECT_EQ(shape(c.root), c.after);
        ASSERT_EQ(additions.size(), 1u);
        EXPECT_EQ(additions[0].parentNodeID, c.parent ? uuid(c.parent) : uuid(1));
    }
}

TEST(RuleNodeTreeTest, BranchesAndAdditionsAtAnIndex) {
    RuleNode root = trigger(1, {action(2), action(3)});
    EXPECT_EQ(appendingNewNode(root, uuid(1), 0).size(), 2u);
    EXPECT_EQ(shape(root), "t1(a2 If(Do) a3)");
    for (qsizetype bad : {qsizetype(-1), qsizetype(3)}) {
        EXPECT_TRUE(appendingNewNode(root, uuid(1), bad).empty());
    }
    RuleNode withTrigger = trigger(1, {trigger(2)});
    EXPECT_TRUE(appendingNewNode(withTrigger, uuid(1), 0).empty());
    EXPECT_TRUE(applyingAddition(withTrigger, uuid(1), 0, RuleNodeKind::action).empty());

    root = trigger(1, {action(2), action(3)});
    const auto additions = applyingAddition(root, uuid(1), 1, RuleNodeKind::action);
    EXPECT_EQ(shape(root), "t1(a2 Do(a3))");
    ASSERT_EQ(additions.size(), 1u);
    EXPECT_EQ(additions[0].parentNodeID, uuid(1));
    EXPECT_TRUE(applyingAddition(root, uuid(1), 0, RuleNodeKind::trigger).empty());
    EXPECT_TRUE(applyingAddition(root, uuid(1), 2, RuleNodeKind::condition).empty());
    EXPECT_EQ(applyingAddition(root, uuid(1), 0, RuleNodeKind::condition).size(), 1u);
    EXPECT_EQ(shape(root), "t1(If(a2) Do(a3))");
}

TEST(RuleNodeTreeTest, InsertionsRefuseToPassTheDepthLimit) {
    const QUuid deepest = uuid(kRuleMaximumNodeLevels);
    RuleNode full = chain(kRuleMaximumNodeLevels);
    const RuleNode before = full;
    EXPECT_TRUE(appendActionNode(full, uuid(1)).empty());
    EXPECT_TRUE(insertNode(full, deepest).empty());
    EXPECT_TRUE(insertNode(full, uuid(1)).empty()); // would push the whole chain down
    EXPECT_TRUE(applyingAddition(full, uuid(1), 0, RuleNodeKind::condition).empty());
    EXPECT_TRUE(appendingNewNode(full, uuid(kRuleMaximumNodeLevels - 1), 0).empty());
    EXPECT_EQ(appendingNewNode(full, uuid(kRuleMaximumNodeLevels - 2), 0).size(), 2u);
    full = before;
    EXPECT_EQ(full, before);

    RuleNode roomForOne = chain(kRuleMaximumNodeLevels - 1);
    EXPECT_EQ(appendActionNode(roomForOne, uuid(1)).size(), 1u);
    EXPECT_EQ(roomForOne.levels(), kRuleMaximumNodeLevels);
    RuleNode roomForTwo = chain(kRuleMaximumNodeLevels - 2);
    EXPECT_EQ(insertNode(roomForTwo, uuid(kRuleMaximumNodeLevels - 2)).size(), 2u);
    EXPECT_EQ(roomForTwo.levels(), kRuleMaximumNodeLevels);
}

TEST(RuleNodeTreeTest, RootTriggerReplacesANonTriggerRoot) {
    AutomationRule wrong = rule(1, action(2, {action(3), action(4), action(5)}));
    insertRootTrigger(wrong);
    EXPECT_EQ(wrong.ruleData.kind, RuleNodeKind::trigger);
    EXPECT_EQ(wrong.ruleData.title, "When");
    EXPECT_TRUE(wrong.ruleData.children.empty());
    AutomationRule right = rule(1, trigger(2, {action(3)}));
    const AutomationRule before = right;
    insertRootTrigger(right);
    EXPECT_EQ(right, before);
}

TEST(RuleNodeTreeTest, QueriesWalkDepthFirstInChildOrder) {
    RuleNode tree = trigger(1, {action(2, {condition(3, {action(7)})}), action(4, {action(7)})});
    tree.children[0].children[0].children[0].title = "first";
    ASSERT_NE(tree.findNode(uuid(7)), nullptr);
    EXPECT_EQ(tree.findNode(uuid(7))->title, "first");
    EXPECT_EQ(tree.findNode(uuid(99)), nullptr);
    EXPECT_EQ(tree.findNode(uuid(1)), &tree);
    EXPECT_TRUE(tree.containsKind(RuleNodeKind::condition));
    EXPECT_FALSE(action(1).containsKind(RuleNodeKind::trigger));
    EXPECT_TRUE(tree.containsNode(uuid(4)));
    EXPECT_EQ(tree.promotedChildren(), std::nullopt);
    EXPECT_EQ(tree.children[0].promotedChildren(), tree.children[0].children);
}

TEST(RuleNodeTreeTest, SameStructureIgnoresTitlesValuesAndModes) {
    RuleNode base = trigger(1, {action(2), condition(3)});
    base.instances = {{uuid(10), RuleComponentKey("a"), {}}, {uuid(11), RuleComponentKey("b"), {}}};
    RuleNode other = base;
    other.title = "renamed";
    other.children[1].conditionMatchMode = RuleConditionMatchMode::or_;
    other.instances[0].configuration.values["x"] = RuleComponentValue::integer(1);
    EXPECT_TRUE(base.hasSameStructure(other));

    other = base;
    std::swap(other.instances[0], other.instances[1]);
    EXPECT_FALSE(base.hasSameStructure(other));
    other = base;
    std::swap(other.children[0], other.children[1]);
    EXPECT_FALSE(base.hasSameStructure(other));
    other = base;
    other.instances[1].key = RuleComponentKey("c");
    EXPECT_FALSE(base.hasSameStructure(other));
    other = base;
    other.children[0].children.push_back(action(5));
    EXPECT_FALSE(base.hasSameStructure(other));
}

TEST(RuleNodeTreeTest, ReplaceNodePutsTheWholeNewNodeInPlaceOfTheFirstMatch) {
    // The same id twice: only the first in pre-order (the root first) is replaced.
    RuleNode duplicate = action(3);
    duplicate.title = QStringLiteral("second");
    RuleNode root = trigger(1, {condition(2, {action(3)}), duplicate});
    RuleNode replacement = action(7, {action(8)});

    ASSERT_TRUE(replaceNode(root, uuid(3), replacement));
    EXPECT_EQ(shape(root), "t1(c2(a7(a8)) a3)");
    EXPECT_EQ(root.children[1].title, QStringLiteral("second"));

    ASSERT_TRUE(replaceNode(root, uuid(1), action(9)));
    EXPECT_EQ(shape(root), "a9");

    const RuleNode before = root;
    EXPECT_FALSE(replaceNode(root, uuid(42), action(10)));
    EXPECT_EQ(root, before);
}
