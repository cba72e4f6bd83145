#include "actions/files/filesystem_mutation_steps.h"
#include "engine/process/rule_action_process_runner.h"
#include "storage/storage_file_error.h"

#include <cerrno>

namespace mivo {

namespace {

/// The log's name for the step that takes an item to its temporary name, whichever way it
/// goes.
const QString kMoveProcessAPI = QStringLiteral("/bin/mv");

bool isCrossDevice(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const StorageFileError& failure) {
        return failure.errorNumber() == EXDEV;
    } catch (...) {
        return false;
    }
}

/// How the item reached its temporary name: renamed (the item itself, the source's path now
/// free) or copied from another file system (the source still whole where it was).
enum class Placement { renamed, copied };

/// Takes the source of a move to `temporary`: one rename, or on another file system a whole
/// copy that leaves the source in place. A copy that fails, or is cancelled, is removed again
/// before the error is thrown.
QCoro::Task<Placement> placeUnderTemporaryName(FilesystemMutationRun run, QString source, QString temporary) {
    auto renaming = failureOf(run.files->moveItem(source, temporary));
    const std::exception_ptr renameError = (co_await std::move(renaming)).error;
    if (!renameError) {
        co_return Placement::renamed;
    }
    if (!isCrossDevice(renameError)) {
        throw wrappedFailure(run, QStringLiteral("move_file_or_folder_failed"), renameError);
    }

    std::optional<RuleActionProcessResult> result;
    std::exception_ptr copyError;
    try {
        auto copying = run.files->copyTree(source, temporary, run.cancellation);
        result = co_await std::move(copying);
    } catch (...) {
        copyError = std::current_exception();
    }
    if (!copyError && result->terminationStatus == 0) {
        co_return Placement::copied;
    }
    auto removing = removeRedundantItem(run, temporary);
    co_await std::move(removing);
    if (!copyError) {
        throw FilesystemMutationActionError::processFailure(QStringLiteral("move_file_or_folder_failed"),
                                                            *result, kMoveProcessAPI, run.operation);
    }
    if (isCancellation(copyError)) {
        throw CancellationError();
    }
    try {
        std::rethrow_exception(copyError);
    } catch (const RuleActionProcessEffectMissing&) {
        throw baseFailure(run, QStringLiteral("move_file_or_folder_verification_failed"));
    } catch (const std::exception& underlying) {
        throw FilesystemMutationActionError::wrapping(QStringLiteral("filesystem_move_process_failed"),
                                                      run.operation, underlying);
    }
}

/// Undoes the temporary step: a renamed item goes back to the source's path, a copy is
/// removed. A failed move back is `recoveryCode` with the restore's error as "sourceError".
QCoro::Task<void> undoPlacement(FilesystemMutationRun run, Placement placement, QString temporary,
                                QString source, QString recoveryCode) {
    if (placement == Placement::copied) {
        auto removing = removeRedundantItem(run, temporary);
        co_await std::move(removing);
        co_return;
    }
    auto restoring = failureOf(restoreItem(run, temporary, source));
    const std::exception_ptr error = (co_await std::move(restoring)).error;
    if (error) {
        throw wrappedFailure(run, std::move(recoveryCode), error);
    }
}

/// The moved item under its final name: check it, and when it was copied, remove the source.
QCoro::Task<void> completeMove(FilesystemMutationRun run, Placement placement, QString source, QString final,
                               bool isFolder) {
    auto checking = holdsItemOfKind(run, final, isFolder);
    if (!co_await std::move(checking)) {
        throw baseFailure(run, QStringLiteral("move_file_or_folder_verification_failed"));
    }
    if (placement == Placement::copied) {
        // Only now is the copy whole under its final name; the removal runs to its end even
        // when the run is cancelled meanwhile.
        auto removing = failureOf(run.files->removeTree(source));
        const std::exception_ptr removeError = (co_await std::move(removing)).error;
        if (removeError) {
            throw baseFailure(run, QStringLiteral("move_file_or_folder_verification_failed"));
        }
    }
}

QCoro::Task<RuleActionExecutionResult> renameThroughTemporaryName(FilesystemMutationRun run,
                                                                  RuleResolvedFileResource source,
                                                                  QString parent, QString newName,
                                                                  QString temporary) {
    const QString sourcePath = source.path();
    const bool isFolder = source.kind == RuleResolvedFileResource::Kind::folder;

    auto placing = failureOf(run.files->moveItem(sourcePath, temporary));
    const std::exception_ptr placeError = (co_await std::move(placing)).error;
    if (placeError) {
        throw wrappedFailure(run, QStringLiteral("rename_file_or_folder_failed"), placeError);
    }
    auto checking = holdsItemOfKind(run, temporary, isFolder);
    if (!co_await std::move(checking)) {
        throw baseFailure(run, QStringLiteral("rename_file_or_folder_verification_failed"));
    }
    if (run.cancellation.isCancelled()) {
        auto undoing = undoPlacement(run, Placement::renamed, temporary, sourcePath,
                                     QStringLiteral("rename_file_or_folder_cancellation_recovery_failed"));
        co_await std::move(undoing);
        throw CancellationError();
    }

    std::optional<QString> final;
    std::exception_ptr finalError;
    try {
        auto finishing = moveItemResolvingNameConflict(run, temporary, parent, newName, isFolder);
        final = co_await std::move(finishing);
    } catch (...) {
        finalError = std::current_exception();
    }
    if (finalError) {
        auto undoing = undoPlacement(run, Placement::renamed, temporary, sourcePath,
                                     QStringLiteral("rename_file_or_folder_recovery_failed"));
        co_await std::move(undoing);
        if (isFilesystemMutationError(finalError)) {
            std::rethrow_exception(finalError);
        }
        throw wrappedFailure(run, QStringLiteral("rename_file_or_folder_failed"), finalError);
    }

    auto readingTemporary = run.files->entryAttributes(temporary);
    const bool temporaryLeft = (co_await std::move(readingTemporary)).has_value();
    auto checkingFinal = holdsItemOfKind(run, *final, isFolder);
    if (temporaryLeft || !co_await std::move(checkingFinal)) {
        throw baseFailure(run, QStringLiteral("rename_file_or_folder_verification_failed"));
    }
    co_return filesystemMutationSuccess(
        run, QStringLiteral("action.rename-file-or-folder.resource"), *final, resourceKindText(isFolder),
        kMoveProcessAPI, QStringLiteral("destination_exists"), QStringLiteral("filesystem_item_renamed"));
}

/// The move from the source's path by way of `temporary` into the destination folder.
QCoro::Task<RuleActionExecutionResult> moveThroughTemporaryName(FilesystemMutationRun run,
                                                                RuleResolvedFileResource source,
                                                                QString destinationFolder,
                                                                QString temporary) {
    const QString sourcePath = source.path();
    const bool isFolder = source.kind == RuleResolvedFileResource::Kind::folder;
    const QString name = lastPathComponent(sourcePath);
    auto placing = placeUnderTemporaryName(run, sourcePath, temporary);
    const Placement placement = co_await std::move(placing);

    // A rename left nothing at the source's path; a copy left the source whole.
    auto readingSource = run.files->entryAttributes(sourcePath);
    const bool sourceThere = (co_await std::move(readingSource)).has_value();
    auto checkingTemporary = holdsItemOfKind(run, temporary, isFolder);
    const bool temporaryFits = co_await std::move(checkingTemporary);
    if (sourceThere != (placement == Placement::copied) || !temporaryFits) {
        if (placement == Placement::copied) {
            auto removing = removeRedundantItem(run, temporary);
            co_await std::move(removing);
        }
        throw baseFailure(run, QStringLiteral("move_file_or_folder_verification_failed"));
    }

    if (run.cancellation.isCancelled()) {
        auto undoing = undoPlacement(run, placement, temporary, sourcePath,
                                     QStringLiteral("move_file_or_folder_cancellation_recovery_failed"));
        co_await std::move(undoing);
        throw CancellationError();
    }

    std::optional<QString> final;
    std::exception_ptr finalError;
    try {
        auto finishing = moveItemResolvingNameConflict(run, temporary, destinationFolder, name, isFolder);
        final = co_await std::move(finishing);
    } catch (...) {
        finalError = std::current_exception();
    }
    if (finalError) {
        auto undoing = undoPlacement(run, placement, temporary, sourcePath,
                                     QStringLiteral("move_file_or_folder_finalize_recovery_failed"));
        co_await std::move(undoing);
        if (isFilesystemMutationError(finalError)) {
            std::rethrow_exception(finalError);
        }
        throw wrappedFailure(run, QStringLiteral("move_file_or_folder_finalize_failed"), finalError);
    }

    auto completing = completeMove(run, placement, sourcePath, *final, isFolder);
    co_await std::move(completing);
    co_return filesystemMutationSuccess(
        run, QStringLiteral("action.move-file-or-folder.resource"), *final, resourceKindText(isFolder),
        kMoveProcessAPI, QStringLiteral("destination_exists"), QStringLiteral("filesystem_item_moved"));
}

} // namespace

QCoro::Task<RuleActionExecutionResult> performMove(FilesystemMutationRun run, RuleResolvedFileResource source,
                                                   QString destinationFolder) {
    const QString sourcePath = source.path();
    const bool isFolder = source.kind == RuleResolvedFileResource::Kind::folder;
    const QString name = lastPathComponent(sourcePath);

    // Already there when the destination is the very folder that holds the source, whatever
    // path names it.
    auto readingDestination = run.files->itemAttributes(destinationFolder);
    const std::optional<FileAttributes> destination = co_await std::move(readingDestination);
    auto readingParent = run.files->itemAttributes(parentPath(sourcePath));
    const std::optional<FileAttributes> parent = co_await std::move(readingParent);
    if (destination && parent && destination->isSameItem(*parent)) {
        co_return filesystemMutationSuccess(
            run, QStringLiteral("action.move-file-or-folder.resource"), sourcePath,
            resourceKindText(isFolder), QStringLiteral("not_called"), QStringLiteral("destination_exists"),
            QStringLiteral("filesystem_item_already_in_destination"));
    }

    if (isFolder) {
        bool inside = false;
        std::exception_ptr relationError;
        try {
            auto relating = run.files->folderContainsOrIs(sourcePath, destinationFolder);
            inside = co_await std::move(relating);
        } catch (...) {
            relationError = std::current_exception();
        }
        if (relationError) {
            throw wrappedFailure(run, QStringLiteral("move_folder_relationship_check_failed"), relationError);
        }
        if (inside) {
            throw baseFailure(run, QStringLiteral("move_folder_destination_is_descendant"));
        }
    }
    if (run.policy == RuleFilesystemNameConflictPolicy::stopWithError) {
        auto requiring = requireDestinationAbsent(run, childPath(destinationFolder, name));
        co_await std::move(requiring);
    }

    const QString temporary = temporaryItemPath(destinationFolder);
    auto moving = withNotedTemporary(run, temporary, sourcePath, [=] {
        return moveThroughTemporaryName(run, source, destinationFolder, temporary);
    });
    co_return co_await std::move(moving);
}

QCoro::Task<RuleActionExecutionResult> performRename(FilesystemMutationRun run,
                                                     RuleResolvedFileResource source, QString newName) {
    const QString sourcePath = source.path();
    const bool isFolder = source.kind == RuleResolvedFileResource::Kind::folder;
    const QString parent = parentPath(sourcePath);
    const QString target = childPath(parent, newName);

    if (lastPathComponent(sourcePath) == newName) {
        co_return filesystemMutationSuccess(
            run, QStringLiteral("action.rename-file-or-folder.resource"), sourcePath,
            resourceKindText(isFolder), QStringLiteral("not_called"), QStringLiteral("destination_exists"),
            QStringLiteral("filesystem_item_name_unchanged"));
    }
    // A folder that folds case gives the new name to the source itself: the rename has to
    // go through another name.
    auto readingTarget = run.files->entryAttributes(target);
    const std::optional<FileAttributes> targetEntry = co_await std::move(readingTarget);
    auto readingSource = run.files->entryAttributes(sourcePath);
    const std::optional<FileAttributes> sourceEntry = co_await std::move(readingSource);
    if (targetEntry && sourceEntry && targetEntry->isSameItem(*sourceEntry)) {
        const QString temporary = temporaryItemPath(parent);
        auto renaming = withNotedTemporary(run, temporary, sourcePath, [=] {
            return renameThroughTemporaryName(run, source, parent, newName, temporary);
        });
        co_return co_await std::move(renaming);
    }

    if (run.policy == RuleFilesystemNameConflictPolicy::stopWithError) {
        auto requiring = requireDestinationAbsent(run, target);
        co_await std::move(requiring);
    }
    run.cancellation.throwIfCancelled();
    std::optional<QString> final;
    std::exception_ptr error;
    try {
        auto moving = moveItemResolvingNameConflict(run, sourcePath, parent, newName, isFolder);
        final = co_await std::move(moving);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        if (isFilesystemMutationError(error)) {
            std::rethrow_exception(error);
        }
        throw wrappedFailure(run, QStringLiteral("rename_file_or_folder_failed"), error);
    }
    auto checking = holdsItemOfKind(run, *final, isFolder);
    if (!co_await std::move(checking)) {
        throw baseFailure(run, QStringLiteral("rename_file_or_folder_verification_failed"));
    }
    co_return filesystemMutationSuccess(run, QStringLiteral("action.rename-file-or-folder.resource"), *final,
                                        resourceKindText(isFolder), QStringLiteral("FileManager.moveItem"),
                                        QStringLiteral("destination_exists"),
                                        QStringLiteral("filesystem_item_renamed"));
}

} // namespace mivo
