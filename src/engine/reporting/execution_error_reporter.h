#pragma once

#include "engine/logging/recorded_entry_sink.h"
#include "shared/error_reporter.h"
#include "shared/serial_queue.h"

#include <optional>

namespace mivo {

/// Turns every failed condition, action and run that the logger records into one handled-error
/// report. A report carries codes, identifiers, a duration and an allowed list of technical
/// details, never the error's message or a user's text: texts inside the details it keeps are
/// replaced by their redacted description, and every text is stripped of paths by
/// `ErrorReporter`.
///
/// The logger calls it for every entry on its own thread; the decision is made there, the report
/// is built and handed on from a serial queue of the reporter's own, in the order of the
/// entries, so recording never waits for the crash reporter.
class ExecutionErrorReporter final : public RecordedEntrySink {
public:
    /// What the reporter decided about one entry.
    struct FailureReport {
        /// "Rule condition failed", "Rule action failed" or "Rule execution failed".
        QString message;
        /// "condition", "action" or "execution".
        QString scope;
        /// The code of the failed outcome's reason.
        QString reasonCode;
        /// The error's stable code when it has one, else the reason code.
        QString failureCode;
        CrashReportTracker::ContextMap diagnostics;
    };

    /// `reporter` must outlive this object.
    explicit ExecutionErrorReporter(const ErrorReporter& reporter);
    /// Hands on every report still queued.
    ~ExecutionErrorReporter() override;

    /// Decides on the entry and queues its report; returns at once. An entry that is not a
    /// failure costs one look at its result.
    void entryRecorded(const RuleLoggerStoredEntry& entry,
                       const std::optional<QString>& originatingComponentKey) override;

    /// Blocks until every report queued so far was handed on. For shutdown and tests.
    void waitUntilIdle() { m_queue.waitUntilIdle(); }

    /// The report an entry stands for: a failed outcome of a condition, an action or a run.
    static std::optional<FailureReport> failureReport(const RuleLoggerStoredEntry& entry);
    /// The handled-error report of a failure, made at the caller's place.
    static ErrorReporter::Report report(const RuleLoggerStoredEntry& entry,
                                        const std::optional<QString>& originatingComponentKey,
                                        const FailureReport& failure);
    /// The technical details a report may carry, in the order they are kept.
    static const QStringList& allowedDetailKeys();
    /// Only the allowed details; texts inside the objects and arrays kept are redacted.
    static RuleLoggerDetails allowedDetails(const RuleLoggerDetails& details);
    /// The "operation" detail when it is a non-empty text, else `fallback`.
    static QString operationName(const RuleLoggerDetails* details, const QString& fallback);

private:
    const ErrorReporter& m_reporter;
    /// Last: destroyed first, so queued reports go out while the reporter still exists.
    SerialQueue m_queue{QStringLiteral("app.mivo.execution-error-reporter")};
};

} // namespace mivo
