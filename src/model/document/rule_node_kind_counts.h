#pragma once

#include "model/document/rule_node.h"

namespace mivo {

/// Nodes of a subtree, its root included: all of them and each kind's.
struct RuleNodeKindCounts {
    int total = 0;
    int trigger = 0;
    int condition = 0;
    int action = 0;
    friend bool operator==(const RuleNodeKindCounts&, const RuleNodeKindCounts&) = default;
};

RuleNodeKindCounts kindCounts(const RuleNode& node);

} // namespace mivo
