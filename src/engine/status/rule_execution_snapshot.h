#pragma once

#include "engine/records/rule_execution_outcome.h"
#include "engine/records/rule_logger_persistence_status.h"
#include "engine/records/rule_logger_stored_entry.h"
#include "engine/status/rule_execution_item_status_snapshot.h"

#include <QDateTime>
#include <QList>
#include <optional>

namespace mivo {

/// A finished run as the interface keeps it. Not compared anywhere.
struct RuleExecutionSnapshot {
    QUuid ruleID{};
    QUuid executionID{};
    QDateTime startedAt{};
    QDateTime completedAt{};
    RuleExecutionOutcome outcome;
    /// As the logger measured it; none when the logger gave none.
    std::optional<qint64> durationMilliseconds{};
    /// The run's log entries as the logger held them when it finished.
    QList<RuleLoggerStoredEntry> entries{};
    RuleLoggerPersistenceStatus logPersistenceStatus = RuleLoggerPersistenceStatus::complete;
    RuleExecutionItemStatusMap itemStatuses{};
};

} // namespace mivo
