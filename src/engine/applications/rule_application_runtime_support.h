#pragma once

#include "engine/records/rule_logger_logged_value.h"
#include "model/document/rule_application_reference.h"
#include "platform/cancellation_token.h"
#include "platform/workspace.h"

#include <QList>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mivo {

class Clock;

/// How bringing an application forward went.
struct RuleApplicationActivationResult {
    /// The application was seen active at the end.
    bool succeeded = false;
    /// One object per platform call, in call order: "api" and what the call returned.
    RuleLoggerLoggedValue::Array apiReturned;
    /// One "<api>: <result>" line per call, in the same order, joined by line feeds.
    QString apiLog;
    /// The application's active state as last seen; always equal to `succeeded`.
    bool isActive = false;
};

/// What reopening an application through the workspace did: the process it then asked to come
/// forward, and the log entries and lines of the two calls.
struct RuleWorkspaceActivation {
    qint64 processIdentifier = 0;
    RuleLoggerLoggedValue::Array entries;
    QStringList lines;
};

/// What actions use whenever they work on another application: finding the running instances
/// of an application chosen in a rule, picking the one to act on, finding the path that opens
/// it, and bringing it forward with proof that it really came. Holds no state beyond the two
/// services, which must outlive every call. Main thread.
class RuleApplicationRuntimeSupport final {
public:
    RuleApplicationRuntimeSupport(Workspace& workspace, Clock& clock)
        : m_workspace(workspace)
        , m_clock(clock) {}

    /// The path that opens the application: the reference's path as it stands when it has one,
    /// else the workspace's path for its identifier. The name is never used.
    std::optional<QString> applicationURL(const RuleApplicationReference& reference) const;

    /// Decided by the first non-empty field of the reference alone, in the order identifier,
    /// path, name; exact text under canonical equivalence. A reference without any matches
    /// nothing.
    static bool matchesRunningApplication(const RuleApplicationReference& reference,
                                          const RunningApplication& application);

    /// The running instances of the reference, in the workspace's order.
    QList<RunningApplication> runningApplicationsMatching(const RuleApplicationReference& reference) const;

    /// The instance to act on: the frontmost one, else the regular instance with the lowest
    /// process identifier, else the instance with the lowest process identifier.
    std::optional<RunningApplication>
    frontmostRunningApplication(const QList<RunningApplication>& applications) const;

    /// {"application": {"name": ..., "bundleID": ...}}, an absent text logged as "".
    static RuleLoggerDetails logDetails(const std::optional<QString>& name,
                                        const std::optional<QString>& bundleIdentifier);

    /// Asks for the application to come forward, waits up to about a second for it, and falls
    /// back to opening it again through the workspace (waiting once more). Every call made is
    /// recorded in the result; only CancellationError is thrown, and then nothing is returned.
    QCoro::Task<RuleApplicationActivationResult> activateApplication(RunningApplication target,
                                                                     CancellationToken token = {}) const;

    /// Whether the application of this process becomes active within 50 checks 20 ms apart.
    /// Throws CancellationError.
    QCoro::Task<bool> waitUntilApplicationActive(qint64 processIdentifier,
                                                 CancellationToken token = {}) const;

    /// Opens the application again at its path (bounded at 10 s) and asks the application that
    /// came back, or else the target, to come forward. None when the target has no path (no
    /// call is made). Throws only CancellationError.
    QCoro::Task<std::optional<RuleWorkspaceActivation>>
    activateWithWorkspace(RunningApplication target, CancellationToken token = {}) const;

    /// Appends "<api>: <line>" to `lines`.
    static void appendApplicationAPILogLine(const QString& api, const QString& line, QStringList& lines);

private:
    Workspace& m_workspace;
    Clock& m_clock;
};

} // namespace mivo
