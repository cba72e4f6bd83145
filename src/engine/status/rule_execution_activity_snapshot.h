#pragma once

#include "engine/status/rule_execution_activity_phase.h"
#include "engine/status/rule_execution_item_status_snapshot.h"

#include <QDateTime>

namespace mivo {

/// The live state of one run in progress.
struct RuleExecutionActivitySnapshot {
    QUuid ruleID{};
    QUuid executionID{};
    QDateTime startedAt{};
    /// `running` at the start; replaced when an item update brings a new phase.
    RuleExecutionActivityPhase phase = RuleExecutionActivityPhase::running();
    RuleExecutionItemStatusMap itemStatuses{};

    friend bool operator==(const RuleExecutionActivitySnapshot&,
                           const RuleExecutionActivitySnapshot&) = default;
};

} // namespace mivo
