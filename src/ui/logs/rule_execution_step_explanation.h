#pragma once

#include "engine/records/rule_execution_item_status.h"
#include "engine/records/rule_logger_stored_entry.h"
#include "engine/status/rule_execution_canvas_snapshot.h"
#include "model/document/rule_enumerations.h"

#include <QString>
#include <QUuid>
#include <optional>

namespace mivo {

// Why a step (one component instance of a node) of a run stands as it does, as the flow canvas
// explains it: "[Failed] The selected window could not be found." and, when the step has a log
// entry, a second line with that entry's time and duration. Derived only from the run's canvas
// snapshot and the status the canvas shows. Fixed English texts; pure functions, any thread.

/// The explanation of a step and the status it describes.
struct RuleExecutionStepExplanation {
    /// None when there is nothing to explain (no status shown and no entry).
    std::optional<QString> text{};
    std::optional<RuleExecutionItemStatus> status{};

    friend bool operator==(const RuleExecutionStepExplanation&,
                           const RuleExecutionStepExplanation&) = default;
};

/// The explanation of the step `nodeID`/`instanceID` of kind `kind` in the snapshot's run, for
/// the status the canvas shows (none when it shows none).
RuleExecutionStepExplanation ruleExecutionStepExplanation(const QUuid& nodeID, const QUuid& instanceID,
                                                          RuleNodeKind kind,
                                                          std::optional<RuleExecutionItemStatus> shownStatus,
                                                          const RuleExecutionCanvasSnapshot& snapshot);

/// "[Failed]"; none for no status.
std::optional<QString> executionItemStatusTitle(std::optional<RuleExecutionItemStatus> status);

/// "[Failed] sentence" with the sentence trimmed; the tag alone when nothing is left of it.
QString stepStatusLine(RuleExecutionItemStatus status, const QString& sentence);

/// Why a step failed, from its entry and the entry's item details: a known failure code's
/// sentence, the code's words, or the error's cleaned message; none when nothing usable is
/// recorded.
std::optional<QString> stepFailureExplanation(const RuleLoggerStoredEntry& entry,
                                              const RuleLoggerDetails& details);

} // namespace mivo
