#pragma once

#include "engine/files/rule_resolved_file_resource.h"
#include "engine/records/rule_logger_logged_value.h"
#include "model/document/rule_application_reference.h"
#include "platform/cancellation_token.h"
#include "platform/rule_coded_error.h"
#include "platform/workspace.h"

#include <optional>
#include <qcoro/qcorotask.h>

namespace mivo {

class Clock;

/// A failure of the open, reveal and open-URL actions: its code, and the run's log details as
/// they stood, which never hold the item's path or the URL. Given the item's `path`, a failure
/// about the item has a sentence naming it ("The file or folder could not be found: /a/b");
/// every other failure has its code as its sentence.
class WorkspaceItemActionError final : public RuleCodedError {
public:
    WorkspaceItemActionError(QString stableCode, RuleLoggerDetails details,
                             const std::optional<QString>& path = std::nullopt);
    const RuleLoggerDetails& logDetails() const noexcept { return m_details; }

private:
    RuleLoggerDetails m_details;
};

/// What one workspace request answered, ready for the log: "apiReturned" and the "apiLog" line.
struct WorkspaceRequestRecord {
    bool accepted = false;
    RuleLoggerLoggedValue apiReturned;
    QString api;
    QString detail;

    /// Sets "apiCalled", "apiReturned", the "status" of "verification" and appends the line.
    void applyTo(RuleLoggerDetails& details, const QString& acceptedStatus,
                 const QString& rejectedStatus) const;
};

/// A resolved item as logs describe it: "resolved" true, "source", "kind", "nameLength",
/// "hasExtension"; without one "resolved" false and the configured source. Never the path.
RuleLoggerLoggedValue fileResourceLogDescription(const RuleResolvedFileResource* resource,
                                                 RuleFileResourceSource configuredSource);

/// The path that opens the application of `reference` (its own path, else the workspace's path
/// for its identifier), when an item stands there.
std::optional<QString> existingApplicationPath(Workspace& workspace, Clock& clock,
                                               const RuleApplicationReference& reference);

/// Opens `item` with the application at `applicationPath` and waits for the application
/// (RuleWorkspaceOpenWaiter: 10 s). Accepted when an application came back without an error;
/// an error is logged by a fixed `redactedMessage`, never its own text. Throws
/// RuleWorkspaceOpenTimeout or CancellationError.
QCoro::Task<WorkspaceRequestRecord> openWithApplication(Workspace& workspace, Clock& clock,
                                                        QString applicationPath, QUrl item,
                                                        QString redactedMessage, CancellationToken token);

/// The application that opens `item` by default, if any.
QCoro::Task<std::optional<DefaultApplication>> findDefaultApplication(Workspace& workspace, QUrl item);

/// Opens `item` with its default application.
QCoro::Task<WorkspaceRequestRecord> openWithDefault(Workspace& workspace, QUrl item);

/// Shows the item at `path` in the file manager (or its folder with the default opener).
QCoro::Task<WorkspaceRequestRecord> revealInFileManager(Workspace& workspace, QString path);

} // namespace mivo
