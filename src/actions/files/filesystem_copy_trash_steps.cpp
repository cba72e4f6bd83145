#include "actions/files/filesystem_mutation_steps.h"

namespace mivo {

namespace {

/// The log's name for the copy step.
const QString kCopyProcessAPI = QStringLiteral("/bin/cp -c -p");

/// The size of a regular file (following links); none for anything else or nothing.
QCoro::Task<std::optional<qint64>> regularFileSize(FilesystemMutationRun run, QString path) {
    auto reading = run.files->itemAttributes(path);
    const std::optional<FileAttributes> item = co_await std::move(reading);
    if (!item || !item->isRegularFile) {
        co_return std::nullopt;
    }
    co_return item->size;
}

/// The copy up to its final name; the caller removes whatever is left at `temporary`.
QCoro::Task<RuleActionExecutionResult> copyThroughTemporaryItem(FilesystemMutationRun run, QString source,
                                                                QString destinationFolder,
                                                                QString temporary) {
    std::optional<RuleActionProcessResult> result;
    std::exception_ptr copyError;
    try {
        auto copying = run.files->copyFile(source, temporary, run.cancellation);
        result = co_await std::move(copying);
    } catch (...) {
        copyError = std::current_exception();
    }
    if (copyError) {
        if (isCancellation(copyError)) {
            throw CancellationError();
        }
        throw wrappedFailure(run, QStringLiteral("copy_file_failed"), copyError);
    }
    if (result->terminationStatus != 0) {
        throw FilesystemMutationActionError::processFailure(QStringLiteral("copy_file_failed"), *result,
                                                            result->executablePath, run.operation);
    }

    auto readingSource = regularFileSize(run, source);
    const std::optional<qint64> sourceSize = co_await std::move(readingSource);
    auto readingCopy = regularFileSize(run, temporary);
    const std::optional<qint64> copySize = co_await std::move(readingCopy);
    if (!sourceSize || !copySize || *sourceSize != *copySize) {
        throw baseFailure(run, QStringLiteral("copy_file_verification_failed"));
    }
    run.cancellation.throwIfCancelled();

    std::optional<QString> final;
    std::exception_ptr finalError;
    try {
        auto finishing = moveItemResolvingNameConflict(run, temporary, destinationFolder,
                                                       lastPathComponent(source), false);
        final = co_await std::move(finishing);
    } catch (...) {
        finalError = std::current_exception();
    }
    if (finalError) {
        if (isFilesystemMutationError(finalError)) {
            std::rethrow_exception(finalError);
        }
        throw wrappedFailure(run, QStringLiteral("copy_file_finalize_failed"), finalError);
    }

    auto readingFinal = regularFileSize(run, *final);
    const std::optional<qint64> finalSize = co_await std::move(readingFinal);
    if (finalSize != sourceSize) {
        throw baseFailure(run, QStringLiteral("copy_file_verification_failed"));
    }
    co_return filesystemMutationSuccess(run, QStringLiteral("action.copy-file.file"), *final,
                                        QStringLiteral("file"), kCopyProcessAPI,
                                        QStringLiteral("destination_exists"), QStringLiteral("file_copied"));
}

/// The copy, and then the removal of whatever is left at `temporary`.
QCoro::Task<RuleActionExecutionResult> copyAndRemoveTemporary(FilesystemMutationRun run, QString sourcePath,
                                                              QString destinationFolder, QString temporary) {
    std::optional<RuleActionExecutionResult> result;
    std::exception_ptr error;
    try {
        auto copying = copyThroughTemporaryItem(run, sourcePath, destinationFolder, temporary);
        result = co_await std::move(copying);
    } catch (...) {
        error = std::current_exception();
    }
    // Nothing is left there after a final move; a partial or unchecked copy goes.
    auto removing = removeRedundantItem(run, temporary);
    co_await std::move(removing);
    if (error) {
        std::rethrow_exception(error);
    }
    co_return std::move(*result);
}

} // namespace

QCoro::Task<RuleActionExecutionResult> performCopy(FilesystemMutationRun run, RuleResolvedFileResource source,
                                                   QString destinationFolder) {
    const QString sourcePath = source.path();
    const bool stops = run.policy == RuleFilesystemNameConflictPolicy::stopWithError;

    // The copy would land on its source only when the destination is the very folder that
    // holds it, whatever path names it.
    auto readingDestination = run.files->itemAttributes(destinationFolder);
    const std::optional<FileAttributes> destination = co_await std::move(readingDestination);
    auto readingParent = run.files->itemAttributes(parentPath(sourcePath));
    const std::optional<FileAttributes> parent = co_await std::move(readingParent);
    if (stops && destination && parent && destination->isSameItem(*parent)) {
        throw baseFailure(run, QStringLiteral("copy_file_destination_is_source"));
    }
    if (stops) {
        auto requiring =
            requireDestinationAbsent(run, childPath(destinationFolder, lastPathComponent(sourcePath)));
        co_await std::move(requiring);
    }

    const QString temporary = temporaryItemPath(destinationFolder);
    auto copying = withNotedTemporary(run, temporary, std::nullopt, [=] {
        return copyAndRemoveTemporary(run, sourcePath, destinationFolder, temporary);
    });
    co_return co_await std::move(copying);
}

QCoro::Task<RuleActionExecutionResult> performTrash(FilesystemMutationRun run,
                                                    RuleResolvedFileResource source) {
    run.cancellation.throwIfCancelled();
    const QString path = source.path();
    auto trashing = failureOf(run.files->trashItem(path));
    const std::exception_ptr error = (co_await std::move(trashing)).error;
    if (error) {
        throw wrappedFailure(run, QStringLiteral("trash_file_or_folder_failed"), error);
    }
    auto reading = run.files->entryAttributes(path);
    if ((co_await std::move(reading)).has_value()) {
        throw baseFailure(run, QStringLiteral("trash_file_or_folder_verification_failed"));
    }
    co_return filesystemMutationSuccess(
        run, std::nullopt, path, resourceKindText(source.kind == RuleResolvedFileResource::Kind::folder),
        QStringLiteral("FileManager.trashItem"), QStringLiteral("source_absent"),
        QStringLiteral("filesystem_item_trashed"));
}

} // namespace mivo
