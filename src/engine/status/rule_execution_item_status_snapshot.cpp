#include "engine/status/rule_execution_item_status_snapshot.h"

#include "model/document/rule_node.h"

namespace mivo {

std::optional<RuleExecutionItemStatus>
RuleExecutionItemStatusSnapshot::status(const QUuid& nodeID, const QUuid& instanceID) const {
    const auto found = itemStatuses.constFind(RuleExecutionItemID{nodeID, instanceID});
    if (found == itemStatuses.constEnd()) {
        return std::nullopt;
    }
    return *found;
}

bool RuleExecutionItemStatusSnapshot::isNodeNotReached(const RuleNode& node) const {
    bool anyChosen = false;
    for (const RuleComponentInstance& instance : node.instances) {
        if (instance.key.isUnselected()) {
            continue;
        }
        anyChosen = true;
        if (status(node.id, instance.id) != RuleExecutionItemStatus::notReached) {
            return false;
        }
    }
    return anyChosen;
}

} // namespace mivo
