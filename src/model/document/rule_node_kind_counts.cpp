#include "model/document/rule_node_kind_counts.h"

namespace mivo {

namespace {

void count(const RuleNode& node, RuleNodeKindCounts& counts) {
    ++counts.total;
    switch (node.kind) {
    case RuleNodeKind::trigger:
        ++counts.trigger;
        break;
    case RuleNodeKind::condition:
        ++counts.condition;
        break;
    case RuleNodeKind::action:
        ++counts.action;
        break;
    }
    // Trees are bounded in depth when read, so recursion stays shallow.
    for (const RuleNode& child : node.children) {
        count(child, counts);
    }
}

} // namespace

RuleNodeKindCounts kindCounts(const RuleNode& node) {
    RuleNodeKindCounts counts;
    count(node, counts);
    return counts;
}

} // namespace mivo
