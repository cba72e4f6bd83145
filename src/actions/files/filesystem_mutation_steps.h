#pragma once

#include "actions/files/file_system.h"
#include "actions/files/filesystem_mutation_action_error.h"
#include "engine/actions/rule_action_handler.h"
#include "engine/files/rule_resolved_file_resource.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace mivo {

// The bodies of the file and folder actions and the pieces they share. Each body gets
// inputs the handler resolved and checked (items exist, none is a link, names are valid), does
// its work through the FileSystem seam and answers the step's result, or throws a
// FilesystemMutationActionError (without the policy, which the handler adds) or
// CancellationError.

/// What one run's body works with.
struct FilesystemMutationRun {
    std::shared_ptr<FileSystem> files;
    CancellationToken cancellation;
    FilesystemMutationOperation operation = FilesystemMutationOperation::createFolder;
    /// None for trash only.
    std::optional<RuleFilesystemNameConflictPolicy> policy;
};

QCoro::Task<RuleActionExecutionResult> performCreate(FilesystemMutationRun run, QString parentFolder,
                                                     QString name);
QCoro::Task<RuleActionExecutionResult> performMove(FilesystemMutationRun run, RuleResolvedFileResource source,
                                                   QString destinationFolder);
QCoro::Task<RuleActionExecutionResult> performRename(FilesystemMutationRun run,
                                                     RuleResolvedFileResource source, QString newName);
QCoro::Task<RuleActionExecutionResult> performCopy(FilesystemMutationRun run, RuleResolvedFileResource source,
                                                   QString destinationFolder);
QCoro::Task<RuleActionExecutionResult> performTrash(FilesystemMutationRun run,
                                                    RuleResolvedFileResource source);

// Shared pieces.

/// `name` inside `folder`.
QString childPath(const QString& folder, const QString& name);
/// The folder holding `path` ("/" for an item at the root).
QString parentPath(const QString& path);
/// The last component of `path`.
QString lastPathComponent(const QString& path);
/// A new ".mivo-file-operation-<UUID>" path inside `folder`, for an item on its way to its
/// final name.
QString temporaryItemPath(const QString& folder);

/// Runs `body`, made only once the note is written, with `temporary` noted for the clean-up
/// after a crash (FileSystem::noteTemporary; `original` for an item that may itself become the
/// temporary); the note goes when the body ends, however it ends.
QCoro::Task<RuleActionExecutionResult>
withNotedTemporary(FilesystemMutationRun run, QString temporary, std::optional<QString> original,
                   std::function<QCoro::Task<RuleActionExecutionResult>()> body);

/// "file" or "folder" for the log.
QString resourceKindText(bool isFolder);

/// Whether the entry at `path` is itself a symbolic link.
QCoro::Task<bool> isSymbolicLink(FilesystemMutationRun run, QString path);
/// Whether an item of the given kind (following links) stands at `path`.
QCoro::Task<bool> holdsItemOfKind(FilesystemMutationRun run, QString path, bool isFolder);

/// Whether a failed attempt to place an item at `candidate` failed because the name is taken:
/// EEXIST or ENOTEMPTY, or anything else while an item now stands there.
QCoro::Task<bool> isDestinationExistsError(FilesystemMutationRun run, std::exception_ptr failure,
                                           QString candidate);

/// "filesystem_destination_exists" when anything stands at `path`.
QCoro::Task<void> requireDestinationAbsent(FilesystemMutationRun run, QString path);

/// Moves `item` into `folder` under the first free candidate of `name` (the run's policy
/// decides how many are tried) and answers the final path. A taken name under
/// "stop-with-error" is "filesystem_destination_exists", 10000 taken names
/// "filesystem_name_collision_limit"; any other failure is thrown unchanged.
QCoro::Task<QString> moveItemResolvingNameConflict(FilesystemMutationRun run, QString item, QString folder,
                                                   QString name, bool isFolder);

/// Moves the item under its temporary name back to `former`; nothing to do when nothing
/// stands at `temporary`. "filesystem_recovery_destination_exists" when `former` is taken;
/// a failed move is thrown unchanged.
QCoro::Task<void> restoreItem(FilesystemMutationRun run, QString temporary, QString former);

/// Removes the item at `path`, which holds nothing anyone needs (a copy whose source is
/// intact); a failure is ignored.
QCoro::Task<void> removeRedundantItem(FilesystemMutationRun run, QString path);

/// The run's error of `code` with the base failure details.
FilesystemMutationActionError baseFailure(const FilesystemMutationRun& run, QString code);
/// The run's error of `code` describing `error` in "sourceError".
FilesystemMutationActionError wrappedFailure(const FilesystemMutationRun& run, QString code,
                                             const std::exception_ptr& error);
/// Whether `error` is a FilesystemMutationActionError, which bodies pass on as it is.
bool isFilesystemMutationError(const std::exception_ptr& error);

/// The exception a task ended with, or none (a task cannot carry a bare std::exception_ptr).
struct TaskFailure {
    std::exception_ptr error;
};
/// Runs `task` and answers its exception, or none.
QCoro::Task<TaskFailure> failureOf(QCoro::Task<void> task);
bool isCancellation(const std::exception_ptr& failure);

/// A succeeded result with one output (or none) and the log details of the given values.
RuleActionExecutionResult filesystemMutationSuccess(const FilesystemMutationRun& run,
                                                    std::optional<QString> outputKey, const QString& path,
                                                    std::optional<QString> resourceKind, const QString& api,
                                                    const QString& verificationStatus,
                                                    const QString& outcomeCode);

} // namespace mivo
