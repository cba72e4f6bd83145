#pragma once

#include "engine/records/rule_execution_item_status.h"
#include "engine/status/rule_execution_item_id.h"

#include <QHash>
#include <optional>

namespace mivo {

struct RuleNode;

/// The statuses of a run's items; an item without an entry has not been reached (yet).
using RuleExecutionItemStatusMap = QHash<RuleExecutionItemID, RuleExecutionItemStatus>;

/// A run's item statuses as the views pass them down to the node cards.
struct RuleExecutionItemStatusSnapshot {
    RuleExecutionItemStatusMap itemStatuses{};

    std::optional<RuleExecutionItemStatus> status(const QUuid& nodeID, const QUuid& instanceID) const;
    /// Whether the run ended before `node`: every chosen instance of it (placeholders left out)
    /// has the status `notReached`. False for a node with no chosen instance or with one that
    /// has no status.
    bool isNodeNotReached(const RuleNode& node) const;

    friend bool operator==(const RuleExecutionItemStatusSnapshot&,
                           const RuleExecutionItemStatusSnapshot&) = default;
};

} // namespace mivo
