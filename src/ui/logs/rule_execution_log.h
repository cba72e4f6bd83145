#pragma once

#include "engine/records/rule_logger_stored_entry.h"

#include <QList>
#include <QUuid>
#include <optional>
#include <vector>

namespace mivo {

/// One run as the log window shows it.
struct RuleExecutionLog {
    /// The run's execution id.
    QUuid id{};
    /// Taken from the first entry of the run that was read; never updated afterwards.
    RuleLoggerRuleReference rule{};
    /// Ascending by step, one entry per step.
    QList<RuleLoggerStoredEntry> entries{};

    /// The result of the run's last "execution_finished" entry; none while the run's end is
    /// not read (or the run still runs).
    std::optional<RuleLoggerExecutionResult> finalResult() const;
};

/// Merges entries into runs: an entry replaces its run's entry of the same step, or joins its
/// run (a new run for an unknown id); runs that received entries are re-sorted by step. Returns
/// the runs in list order (`orderedExecutionLogs`). No entries leave the runs as they are.
QList<RuleExecutionLog> mergeExecutionLogs(QList<RuleExecutionLog> runs,
                                           const std::vector<RuleLoggerStoredEntry>& entries);

/// The runs to list: without runs that hold a trigger-subscription entry (those record a
/// trigger starting to listen, not a run), newest first by the instant of each run's first
/// entry, equal instants by the run id's text, smallest first. Runs whose first timestamp is
/// not a readable instant (or that have no entry) follow, by their first timestamp's text,
/// greatest first, then by id text. Instants, not texts, decide: the text carries the local
/// offset, so after a change of zone or in the hour repeated at a daylight-saving change text
/// order would put an earlier run first.
QList<RuleExecutionLog> orderedExecutionLogs(QList<RuleExecutionLog> runs);

} // namespace mivo
