#pragma once

#include "model/document/rule_node.h"

#include <QUuid>
#include <vector>

namespace mivo::test {

/// A node of a rule tree, for building rules in tests.
inline RuleNode ruleNode(QUuid id, RuleNodeKind kind, std::vector<RuleComponentInstance> instances,
                         std::vector<RuleNode> children = {}) {
    RuleNode made;
    made.id = id;
    made.kind = kind;
    made.instances = std::move(instances);
    made.children = std::move(children);
    return made;
}

} // namespace mivo::test
