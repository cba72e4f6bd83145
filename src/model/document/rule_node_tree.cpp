#include "model/document/rule_node_tree.h"

#include "model/document/rule_document_limits.h"

namespace mivo {

namespace {

RuleNode newNode(RuleNodeKind kind) {
    RuleNode node;
    node.id = QUuid::createUuid();
    node.kind = kind;
    switch (kind) {
    case RuleNodeKind::trigger:
        node.title = QStringLiteral("When");
        break;
    case RuleNodeKind::condition:
        node.title = QStringLiteral("If");
        break;
    case RuleNodeKind::action:
        node.title = QStringLiteral("Do");
        break;
    }
    return node;
}

bool isConditionOrAction(const RuleNode& node) {
    return node.kind == RuleNodeKind::condition || node.kind == RuleNodeKind::action;
}

struct Located {
    RuleNode* node = nullptr;
    int level = 0;
};

// The first node with the identifier in a depth-first walk in child order, with its level
// (the root is level 1).
Located locate(RuleNode& root, const QUuid& id) {
    std::vector<Located> pending{{&root, 1}};
    while (!pending.empty()) {
        const Located next = pending.back();
        pending.pop_back();
        if (next.node->id == id) {
            return next;
        }
        for (auto child = next.node->children.rbegin(); child != next.node->children.rend(); ++child) {
            pending.push_back({&*child, next.level + 1});
        }
    }
    return {};
}

// An "If" with a "Do" child, appended or inserted into the owner's children.
std::vector<RuleNodeAddition> insertBranch(Located owner, qsizetype position) {
    if (owner.level + 2 > kRuleMaximumNodeLevels) {
        return {};
    }
    RuleNode condition = newNode(RuleNodeKind::condition);
    RuleNode action = newNode(RuleNodeKind::action);
    std::vector<RuleNodeAddition> additions{
        {condition.id, RuleNodeKind::condition, owner.node->id},
        {action.id, RuleNodeKind::action, condition.id},
    };
    condition.children.push_back(std::move(action));
    owner.node->children.insert(owner.node->children.begin() + position, std::move(condition));
    return additions;
}

} // namespace

void insertRootTrigger(AutomationRule& rule) {
    if (rule.ruleData.kind != RuleNodeKind::trigger) {
        rule.ruleData = newNode(RuleNodeKind::trigger);
    }
}

std::vector<RuleNodeAddition> insertNode(RuleNode& root, const QUuid& ownerID) {
    const Located owner = locate(root, ownerID);
    if (!owner.node) {
        return {};
    }
    std::vector<RuleNode>& children = owner.node->children;
    const auto isKind = [](RuleNodeKind kind) {
        return [kind](const RuleNode& node) {
            return node.kind == kind;
        };
    };
    const bool hasCondition = std::any_of(children.begin(), children.end(), isKind(RuleNodeKind::condition));
    const auto firstAction = std::find_if(children.begin(), children.end(), isKind(RuleNodeKind::action));
    if (hasCondition || firstAction == children.end()) {
        return insertBranch(owner, qsizetype(children.size()));
    }

    int deepestAction = 0;
    for (const RuleNode& child : children) {
        if (child.kind == RuleNodeKind::action) {
            deepestAction = std::max(deepestAction, child.levels());
        }
    }
    if (owner.level + 1 + deepestAction > kRuleMaximumNodeLevels) {
        return {};
    }
    const qsizetype position = firstAction - children.begin();
    RuleNode condition = newNode(RuleNodeKind::condition);
    std::vector<RuleNode> remaining;
    for (RuleNode& child : children) {
        (child.kind == RuleNodeKind::action ? condition.children : remaining).push_back(std::move(child));
    }
    const RuleNodeAddition addition{condition.id, RuleNodeKind::condition, owner.node->id};
    remaining.insert(remaining.begin() + position, std::move(condition));
    children = std::move(remaining);
    return {addition};
}

std::vector<RuleNodeAddition> appendActionNode(RuleNode& root, const QUuid& ownerID) {
    Located target = locate(root, ownerID);
    if (!target.node) {
        return {};
    }
    std::vector<RuleNode>& ownerChildren = target.node->children;
    const auto last = std::find_if(ownerChildren.rbegin(), ownerChildren.rend(), isConditionOrAction);
    if (last != ownerChildren.rend()) {
        target = {&*last, target.level + 1};
        for (;;) {
            std::vector<RuleNode>& children = target.node->children;
            const auto lastAction =
                std::find_if(children.rbegin(), children.rend(),
                             [](const RuleNode& node) { return node.kind == RuleNodeKind::action; });
            if (lastAction == children.rend()) {
                break;
            }
            target = {&*lastAction, target.level + 1};
        }
    }
    if (target.level + 1 > kRuleMaximumNodeLevels) {
        return {};
    }
    RuleNode action = newNode(RuleNodeKind::action);
    const RuleNodeAddition addition{action.id, RuleNodeKind::action, target.node->id};
    target.node->children.push_back(std::move(action));
    return {addition};
}

std::vector<RuleNodeAddition> appendingNewNode(RuleNode& root, const QUuid& ownerID, qsizetype index) {
    const Located owner = locate(root, ownerID);
    if (!owner.node || index < 0 || index >= qsizetype(owner.node->children.size()) ||
        owner.node->children[index].kind == RuleNodeKind::trigger) {
        return {};
    }
    return insertBranch(owner, index + 1);
}

std::vector<RuleNodeAddition> applyingAddition(RuleNode& root, const QUuid& ownerID, qsizetype index,
                                               RuleNodeKind kind) {
    const Located owner = locate(root, ownerID);
    if (!owner.node || kind == RuleNodeKind::trigger || index < 0 ||
        index >= qsizetype(owner.node->children.size())) {
        return {};
    }
    RuleNode& sibling = owner.node->children[index];
    if (sibling.kind == RuleNodeKind::trigger ||
        owner.level + 1 + sibling.levels() > kRuleMaximumNodeLevels) {
        return {};
    }
    RuleNode added = newNode(kind);
    const RuleNodeAddition addition{added.id, kind, owner.node->id};
    added.children.push_back(std::move(sibling));
    sibling = std::move(added);
    return {addition};
}

bool replaceNode(RuleNode& root, const QUuid& nodeID, RuleNode replacement) {
    RuleNode* found = root.findNode(nodeID);
    if (!found) {
        return false;
    }
    *found = std::move(replacement);
    return true;
}

} // namespace mivo
