#pragma once

#include "engine/files/rule_resolved_file_resource.h"
#include "engine/process/rule_action_process_result.h"
#include "engine/records/rule_logger_error_info.h"
#include "engine/records/rule_logger_logged_value.h"
#include "model/configurations/rule_file_resource_configuration.h"
#include "platform/rule_coded_error.h"

#include <exception>
#include <optional>

namespace mivo {

/// The six file and folder actions, each one value of the handler.
enum class FilesystemMutationOperation {
    createFolder,
    createFile,
    moveFileOrFolder,
    renameFileOrFolder,
    copyFile,
    trashFileOrFolder
};

/// The operation's name in the log ("moveFileOrFolder").
QString filesystemMutationOperationLogName(FilesystemMutationOperation operation);

/// Every failure of the file and folder actions' own: a stable code and the run's log details
/// as they stood, without a path. The message is the code's sentence naming the path the
/// failure is about, where the error has one.
class FilesystemMutationActionError final : public RuleCodedError {
public:
    FilesystemMutationActionError(QString stableCode, RuleLoggerDetails details,
                                  std::optional<QString> path = std::nullopt);

    /// An error with the base failure details of `operation`.
    static FilesystemMutationActionError base(QString stableCode, FilesystemMutationOperation operation);
    /// An error with the base failure details of `operation` and "sourceError" describing
    /// `underlying` (`filesystemSourceErrorInfo`).
    static FilesystemMutationActionError wrapping(QString stableCode, FilesystemMutationOperation operation,
                                                  const std::exception& underlying);
    /// An error for a helper process that exited with a status other than 0: the base failure
    /// details with "apiCalled" true and "apiReturned" describing the exit as `api` ("/bin/mv",
    /// "/bin/cp"), never its output or arguments.
    static FilesystemMutationActionError processFailure(QString stableCode,
                                                        const RuleActionProcessResult& result,
                                                        const QString& api,
                                                        FilesystemMutationOperation operation);

    /// The sentence of a code: some codes have their own, every other one the general one.
    static QString messageFor(const QString& stableCode);

    const RuleLoggerDetails& logDetails() const noexcept { return m_details; }
    /// The path the message names; none when it names none.
    const std::optional<QString>& path() const noexcept { return m_path; }
    /// The same error whose "nameConflictPolicy" is `policy`'s raw value.
    FilesystemMutationActionError taggedWith(RuleFilesystemNameConflictPolicy policy) const;
    /// The same error naming `path`, unless it names one already (none: the same error).
    FilesystemMutationActionError naming(const std::optional<QString>& path) const;

private:
    RuleLoggerDetails m_details;
    std::optional<QString> m_path;
};

/// What every run of a file and folder action logs: "operation", "resourceKind" ("file",
/// "folder" or null), "nameConflictPolicy" (raw value or null), "apiCalled" (false only for
/// the API text "not_called"), "apiReturned" {"api", "return"} and "verification" {"status"}.
RuleLoggerDetails filesystemMutationLogDetails(std::optional<QString> resourceKind, const QString& api,
                                               const QString& verificationStatus,
                                               std::optional<RuleFilesystemNameConflictPolicy> policy,
                                               FilesystemMutationOperation operation);

/// An underlying error as the actions log it in "sourceError": its type, and its domain and
/// code where it carries them (an errno is domain "POSIX"), with a fixed message in place of
/// its own, which may name a path; details {"sourceMessageRedacted": true}.
RuleLoggerErrorInfo filesystemSourceErrorInfo(const std::exception& underlying);

/// As `filesystemSourceErrorInfo`, with `message` as the fixed message.
RuleLoggerErrorInfo redactedSourceErrorInfo(const std::exception& underlying, QString message);

} // namespace mivo
