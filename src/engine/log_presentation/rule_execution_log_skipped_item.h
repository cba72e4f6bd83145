#pragma once

#include "engine/records/rule_execution_item_status.h"
#include "engine/records/rule_logger_item_kind.h"
#include "engine/records/rule_logger_logged_value.h"

#include <QUuid>
#include <optional>
#include <vector>

namespace mivo {

/// One item that a failed condition left unreached, read from the condition entry's
/// "skippedItems". A member of another case, or a text outside its list, is left absent.
struct RuleExecutionLogSkippedItem {
    /// The whole logged object, unchanged.
    RuleLoggerLoggedValue rawValue;
    std::optional<QString> title;
    /// Only "trigger", "condition" or "action", exactly.
    std::optional<RuleLoggerItemKind> kind;
    std::optional<QUuid> nodeID;
    std::optional<QUuid> instanceID;
    /// Only one of the status raw values, exactly.
    std::optional<RuleExecutionItemStatus> status;
    /// An empty text included.
    std::optional<QString> summary;

    /// The readable items of "skippedItems", in order; empty when the key is missing or not
    /// an array.
    static std::vector<RuleExecutionLogSkippedItem> decodeItems(const RuleLoggerDetails& details);
    /// None for a value that is not an object.
    static std::optional<RuleExecutionLogSkippedItem> fromLoggedValue(const RuleLoggerLoggedValue& value);
};

} // namespace mivo
