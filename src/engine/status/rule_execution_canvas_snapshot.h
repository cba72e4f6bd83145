#pragma once

#include "engine/records/rule_logger_stored_entry.h"
#include "engine/status/rule_execution_activity_phase.h"
#include "engine/status/rule_execution_item_status_snapshot.h"

#include <QList>
#include <optional>

namespace mivo {

/// What the flow canvas draws of one rule's run.
struct RuleExecutionCanvasSnapshot {
    QUuid ruleID{};
    QUuid executionID{};
    /// The phase of a run in progress; none for a finished run.
    std::optional<RuleExecutionActivityPhase> phase{};
    RuleExecutionItemStatusSnapshot itemStatuses{};
    /// The entries received so far, or the finished run's entries.
    QList<RuleLoggerStoredEntry> entries{};
    /// True for the run the user inspects; false for the rule's current status shown while
    /// the pointer rests on its status control.
    bool isInspecting = false;
};

} // namespace mivo
