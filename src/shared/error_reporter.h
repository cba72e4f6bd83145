#pragma once

#include "shared/crash_report_tracker.h"

#include <functional>
#include <source_location>

namespace mivo {

/// True when the process runs under the test harness (MIVO_TEST_TIER is set).
bool isRunningUnderTests();

/// Replaces every file path (absolute, "~/…" or "file://…") and the user's home folder in
/// `text` with "<path>", so that reports never carry where a user keeps things.
QString redactingUserPaths(const QString& text);

/// The one entry for reporting a failure the program handled: a rule run that failed, a
/// trigger subscription that could not be set up, a failed first load of the rules. Reports
/// never block the caller and never end the process; under the test harness nothing is sent.
///
/// Context and diagnostics name the objects involved (ids, durations, codes), never a user's
/// texts; paths in any text are removed before the report leaves the caller.
class ErrorReporter final {
public:
    struct Report {
        QString message;
        /// "error_scope" (the area: "persistence", "trigger_subscription") and "operation" (what
        /// was being done: "initial_rule_load") group reports.
        CrashReportTracker::Tags tags;
        CrashReportTracker::ContextMap context;
        CrashReportTracker::ContextMap diagnostics;
        QStringList fingerprint;
        QString sourceFile;
        int sourceLine = 0;
        QString sourceFunction;
        bool isMainThread = false;

        /// A report made at the caller's place: its folder and file name, line and function,
        /// and whether it runs on the main thread.
        static Report at(std::source_location location = std::source_location::current());
    };

    explicit ErrorReporter(CrashReportTracker& tracker,
                           std::function<bool()> runningUnderTests = isRunningUnderTests);

    /// Queues the report for the crash-reporting client. Any thread.
    void report(const Report& report) const;

    /// The report's diagnostics with the source entries ("source_file", "source_line",
    /// "source_function", "is_main_thread") set from its fields, and every text stripped of
    /// paths.
    static Report prepared(const Report& report);

private:
    CrashReportTracker& m_tracker;
    std::function<bool()> m_runningUnderTests;
};

} // namespace mivo
