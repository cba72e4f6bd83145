#pragma once

#include "engine/records/rule_logger_execution_result.h"
#include "engine/records/rule_logger_persistence_status.h"
#include "engine/records/rule_logger_stored_entry.h"

#include <QDateTime>
#include <QUuid>
#include <vector>

namespace mivo {

/// A run that has ended, as the logger hands it back for the entry that ends it.
struct RuleLoggerCompletedExecution {
    QUuid ruleID{};
    QUuid executionID{};
    QDateTime startedAt{};
    /// The timestamp of the ending entry.
    QDateTime completedAt{};
    /// The ending entry's result; a finished result for every run the logger saw end.
    RuleLoggerExecutionResult result = RuleLoggerExecutionResult::running();
    /// Oldest first, the ending entry last (except for a run that lost entries at the cap and
    /// cannot be read back: then what memory held).
    std::vector<RuleLoggerStoredEntry> entries{};
    RuleLoggerPersistenceStatus persistenceStatus = RuleLoggerPersistenceStatus::complete;
};

} // namespace mivo
