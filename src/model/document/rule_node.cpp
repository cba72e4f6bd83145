#include "model/document/rule_node.h"

#include "model/document/rule_document_limits.h"
#include "model/json/json_coding.h"

#include <QJsonArray>

namespace mivo {

namespace {

QJsonObject nodeToJson(const RuleNode& node, int level) {
    if (level > kRuleMaximumNodeLevels) {
        throw RuleCodedError(
            QStringLiteral("rule_tree_too_deep"),
            QStringLiteral("A rule may nest at most %1 nodes deep.").arg(kRuleMaximumNodeLevels));
    }
    QJsonArray instances;
    for (const RuleComponentInstance& instance : node.instances) {
        instances.append(instance.toJson());
    }
    QJsonObject object{
        {QStringLiteral("id"), uuidText(node.id)},
        {QStringLiteral("kind"), storedString(node.kind)},
        {QStringLiteral("title"), node.title},
        {QStringLiteral("instances"), instances},
    };
    if (node.conditionMatchMode == RuleConditionMatchMode::or_) {
        object.insert(QStringLiteral("conditionMatchMode"), storedString(node.conditionMatchMode));
    }
    if (!node.children.empty()) {
        QJsonArray children;
        for (const RuleNode& child : node.children) {
            children.append(nodeToJson(child, level + 1));
        }
        object.insert(QStringLiteral("children"), children);
    }
    return object;
}

template <typename Json>
RuleNode nodeFromJson(const Json& json, const RuleInstanceCompletion& complete, int level) {
    if (level > kRuleMaximumNodeLevels) {
        throw RuleDecodingError(QString(),
                                QStringLiteral("nodes nest more than %1 levels").arg(kRuleMaximumNodeLevels));
    }
    const BasicJsonObjectReader<Json> reader(json);
    RuleNode node;
    node.kind =
        reader.read(QStringLiteral("kind"), storedEnumReader<RuleNodeKind>(ruleNodeKindFromStoredString,
                                                                           ruleNodeKindFromStoredString));
    node.id = reader.read(QStringLiteral("id"), uuidFromJson);
    // Most nodes keep the title they were made with ("When", "If", "Do"): read as a shared
    // text, equal titles of a long file are made once, not once for every node.
    node.title = reader.read(QStringLiteral("title"), sharedStringFromJson);
    node.instances = reader.read(QStringLiteral("instances"), [&](const auto& member) {
        const auto elements = arrayFromJson(member);
        std::vector<RuleComponentInstance> instances;
        instances.reserve(elements.size());
        for (qsizetype i = 0; i < elements.size(); ++i) {
            instances.push_back(
                readAtIndex(i, [&] { return RuleComponentInstance::fromJson(elements.at(i), complete); }));
        }
        return instances;
    });
    node.children = reader
                        .readOptional(QStringLiteral("children"),
                                      [&](const auto& member) {
                                          const auto elements = arrayFromJson(member);
                                          std::vector<RuleNode> children;
                                          children.reserve(elements.size());
                                          for (qsizetype i = 0; i < elements.size(); ++i) {
                                              children.push_back(readAtIndex(i, [&] {
                                                  return nodeFromJson(elements.at(i), complete, level + 1);
                                              }));
                                          }
                                          return children;
                                      })
                        .value_or(std::vector<RuleNode>{});
    node.conditionMatchMode =
        reader
            .readOptional(QStringLiteral("conditionMatchMode"),
                          storedEnumReader<RuleConditionMatchMode>(ruleConditionMatchModeFromStoredString,
                                                                   ruleConditionMatchModeFromStoredString))
            .value_or(RuleConditionMatchMode::and_);
    return node;
}

// Walks the subtree depth first in child order, the node before its children, without
// recursion; stops when `visit` returns true and gives that node.
template <typename Node, typename Visit> Node* walk(Node& root, Visit&& visit) {
    std::vector<Node*> pending{&root};
    while (!pending.empty()) {
        Node* node = pending.back();
        pending.pop_back();
        if (visit(*node)) {
            return node;
        }
        for (auto child = node->children.rbegin(); child != node->children.rend(); ++child) {
            pending.push_back(&*child);
        }
    }
    return nullptr;
}

} // namespace

QJsonObject RuleNode::toJson() const { return nodeToJson(*this, 1); }

RuleNode RuleNode::fromJson(const QJsonValue& json, const RuleInstanceCompletion& complete) {
    return nodeFromJson(json, complete, 1);
}

RuleNode RuleNode::fromJson(const JsonRef& json, const RuleInstanceCompletion& complete) {
    return nodeFromJson(json, complete, 1);
}

bool RuleNode::containsNode(const QUuid& nodeID) const { return findNode(nodeID) != nullptr; }

bool RuleNode::containsKind(RuleNodeKind wanted) const {
    return walk(*this, [&](const RuleNode& node) { return node.kind == wanted; }) != nullptr;
}

const RuleNode* RuleNode::findNode(const QUuid& nodeID) const {
    return walk(*this, [&](const RuleNode& node) { return node.id == nodeID; });
}

RuleNode* RuleNode::findNode(const QUuid& nodeID) {
    return walk(*this, [&](const RuleNode& node) { return node.id == nodeID; });
}

std::optional<std::vector<RuleNode>> RuleNode::promotedChildren() const {
    if (kind == RuleNodeKind::trigger) {
        return std::nullopt;
    }
    return children;
}

bool RuleNode::hasSameStructure(const RuleNode& other) const {
    std::vector<std::pair<const RuleNode*, const RuleNode*>> pending{{this, &other}};
    while (!pending.empty()) {
        const auto [left, right] = pending.back();
        pending.pop_back();
        if (left->id != right->id || left->kind != right->kind ||
            left->instances.size() != right->instances.size() ||
            left->children.size() != right->children.size()) {
            return false;
        }
        for (std::size_t i = 0; i < left->instances.size(); ++i) {
            if (left->instances[i].id != right->instances[i].id ||
                left->instances[i].key != right->instances[i].key) {
                return false;
            }
        }
        for (std::size_t i = left->children.size(); i-- > 0;) {
            pending.emplace_back(&left->children[i], &right->children[i]);
        }
    }
    return true;
}

int RuleNode::levels() const {
    int deepest = 0;
    std::vector<std::pair<const RuleNode*, int>> pending{{this, 1}};
    while (!pending.empty()) {
        const auto [node, level] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, level);
        for (const RuleNode& child : node->children) {
            pending.emplace_back(&child, level + 1);
        }
    }
    return deepest;
}

} // namespace mivo
