#pragma once

#include "engine/status/rule_execution_item_status_snapshot.h"

namespace mivo {

/// The item statuses of one run, shared by every branch of its walk. Main thread: branches
/// interleave only where they suspend, so every read and write sees one consistent table.
class ExecutionRecorder final {
public:
    explicit ExecutionRecorder(RuleExecutionItemStatusMap initialItemStatuses = {})
        : m_itemStatuses(std::move(initialItemStatuses)) {}

    /// A copy of the whole table.
    RuleExecutionItemStatusMap itemStatuses() const { return m_itemStatuses; }
    /// Overwrites the item's status.
    void assign(const RuleExecutionItemID& item, RuleExecutionItemStatus status) {
        m_itemStatuses.insert(item, status);
    }
    /// Stores `status` for the item; false, storing nothing, when the item already holds it.
    bool setStatus(RuleExecutionItemStatus status, const QUuid& nodeID, const QUuid& instanceID) {
        const RuleExecutionItemID item{nodeID, instanceID};
        const auto found = m_itemStatuses.constFind(item);
        if (found != m_itemStatuses.cend() && *found == status) {
            return false;
        }
        m_itemStatuses.insert(item, status);
        return true;
    }

private:
    RuleExecutionItemStatusMap m_itemStatuses;
};

} // namespace mivo
