#pragma once

#include "engine/records/rule_logger_log_write_failure.h"
#include "platform/uuid_key.h"
#include "ui/logs/rule_execution_log.h"
#include "ui/logs/rule_execution_status_presentation.h"

#include <QDateTime>
#include <QSet>
#include <QUuid>
#include <optional>

namespace mivo {

class RuleExecutionStatusStore;

// The log window's decisions that need no widget: where the list counts as scrolled to an
// end, what status a run card shows, the texts of a card's JSON and of a failed write, the
// export's proposed name, and the per-run card state the view hands every card.

/// Whether the run list shows its top and its bottom, with 12 points of tolerance at both.
struct ExecutionLogScrollBoundary {
    static constexpr int kTolerance = 12;
    bool isAtTop = false;
    bool isAtBottom = false;

    /// `offset`: the list's scroll offset; `contentHeight`: the height of all its content;
    /// `visibleBottom`: the content coordinate of the visible area's bottom edge.
    static ExecutionLogScrollBoundary make(int offset, int contentHeight, int visibleBottom);
    friend bool operator==(const ExecutionLogScrollBoundary&, const ExecutionLogScrollBoundary&) = default;
};

/// The status a run card shows: the run's live activity, else the rule's last finished run
/// when it is this run, else the run's logged end, else "Running".
RuleExecutionStatusPresentation executionLogStatusPresentation(const RuleExecutionLog& run,
                                                               const RuleExecutionStatusStore& store);

/// A run's entries as the pretty-printed JSON array its card shows and copies, each object's
/// keys sorted; "[]" when they cannot be written.
QString executionLogJSON(const QList<RuleLoggerStoredEntry>& entries);

/// The diagnostic of the logger's last failed write: what failed and when, with the error;
/// the error's message when that gives no text.
QString writeFailureDiagnostic(const RuleLoggerLogWriteFailure& failure);

/// The proposed export file name for the local time `now`: "mivo-execution-logs-" and the
/// stamp "yyyy-MM-dd-HHmmss" in Western digits, then ".zip".
QString executionLogExportFileName(const QDateTime& now);

/// Which cards are collapsed, which show their JSON and which shows the "copied" mark, keyed by
/// run id so that a card keeps its state through reloads, paging and searches.
class ExecutionLogCardStates final {
public:
    bool isCollapsed(const QUuid& run) const { return m_collapsed.contains(run); }
    bool isJSONExpanded(const QUuid& run) const { return m_expandedJSON.contains(run); }
    const std::optional<QUuid>& copiedExecutionID() const { return m_copied; }

    void toggleCollapsed(const QUuid& run);
    void toggleJSON(const QUuid& run);
    /// The run's JSON was copied: it holds the mark, which leaves any other run at once.
    void markCopied(const QUuid& run) { m_copied = run; }
    /// Clears the mark if `run` still holds it. True when it did.
    bool clearCopiedMark(const QUuid& run);

private:
    UuidSet m_collapsed;
    UuidSet m_expandedJSON;
    std::optional<QUuid> m_copied;
};

} // namespace mivo
