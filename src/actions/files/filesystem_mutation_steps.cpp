#include "actions/files/filesystem_mutation_steps.h"

#include "actions/files/filesystem_numbered_names.h"
#include "storage/storage_file_error.h"

#include <QUuid>
#include <cerrno>

namespace mivo {

namespace {

using Policy = RuleFilesystemNameConflictPolicy;

FilesystemMutationActionError failure(const FilesystemMutationRun& run, const char* code) {
    return baseFailure(run, QString::fromLatin1(code));
}

/// The item under a name the create action found taken, when the policy takes existing items.
/// A folder, or a file, reads as the one asked for only when it is of the kind being created.
RuleActionExecutionResult existingItemResult(const FilesystemMutationRun& run, const QString& path) {
    if (run.operation == FilesystemMutationOperation::createFolder) {
        return filesystemMutationSuccess(run, QStringLiteral("action.create-folder.folder"), path,
                                         QStringLiteral("folder"), QStringLiteral("not_called"),
                                         QStringLiteral("existing_folder"),
                                         QStringLiteral("folder_already_exists"));
    }
    return filesystemMutationSuccess(run, QStringLiteral("action.create-file.file"), path,
                                     QStringLiteral("file"), QStringLiteral("not_called"),
                                     QStringLiteral("existing_file"), QStringLiteral("file_already_exists"));
}

/// A create-folder candidate found taken under "use-existing".
QCoro::Task<RuleActionExecutionResult> existingFolderResult(FilesystemMutationRun run, QString candidate) {
    auto checkingLink = isSymbolicLink(run, candidate);
    if (co_await std::move(checkingLink)) {
        throw failure(run, "filesystem_symbolic_link_unsupported").naming(candidate);
    }
    auto checkingKind = holdsItemOfKind(run, candidate, true);
    if (!co_await std::move(checkingKind)) {
        throw failure(run, "create_folder_existing_item_type_mismatch").naming(candidate);
    }
    co_return existingItemResult(run, candidate);
}

/// A create-file candidate found taken under "stop-with-error" or "use-existing".
QCoro::Task<RuleActionExecutionResult> existingFileResult(FilesystemMutationRun run, QString candidate,
                                                          bool isFolder) {
    auto checkingLink = isSymbolicLink(run, candidate);
    if (co_await std::move(checkingLink)) {
        throw failure(run, "filesystem_symbolic_link_unsupported").naming(candidate);
    }
    if (isFolder) {
        throw failure(run, "create_file_existing_item_type_mismatch").naming(candidate);
    }
    if (run.policy == Policy::useExisting) {
        co_return existingItemResult(run, candidate);
    }
    throw failure(run, "filesystem_destination_exists").naming(candidate);
}

/// Checks what a successful creation made and answers the result.
QCoro::Task<RuleActionExecutionResult> verifiedCreation(FilesystemMutationRun run, QString candidate) {
    auto reading = run.files->itemAttributes(candidate);
    const std::optional<FileAttributes> made = co_await std::move(reading);
    if (run.operation == FilesystemMutationOperation::createFolder) {
        if (!made || !made->isFolder) {
            throw failure(run, "create_folder_verification_failed").naming(candidate);
        }
        co_return filesystemMutationSuccess(
            run, QStringLiteral("action.create-folder.folder"), candidate, QStringLiteral("folder"),
            QStringLiteral("FileManager.createDirectory"), QStringLiteral("destination_exists"),
            QStringLiteral("folder_created"));
    }
    if (!made || !made->isRegularFile || made->size != 0) {
        throw failure(run, "create_file_verification_failed").naming(candidate);
    }
    co_return filesystemMutationSuccess(run, QStringLiteral("action.create-file.file"), candidate,
                                        QStringLiteral("file"),
                                        QStringLiteral("Data.write.withoutOverwriting"),
                                        QStringLiteral("destination_exists"), QStringLiteral("file_created"));
}

} // namespace

QString childPath(const QString& folder, const QString& name) {
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

QString parentPath(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString lastPathComponent(const QString& path) { return path.mid(path.lastIndexOf(u'/') + 1); }

QString temporaryItemPath(const QString& folder) {
    return childPath(folder, QStringLiteral(".mivo-file-operation-") +
                                 QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
}

QCoro::Task<RuleActionExecutionResult>
withNotedTemporary(FilesystemMutationRun run, QString temporary, std::optional<QString> original,
                   std::function<QCoro::Task<RuleActionExecutionResult>()> body) {
    auto noting = run.files->noteTemporary(temporary, std::move(original));
    const QString note = co_await std::move(noting);
    std::optional<RuleActionExecutionResult> result;
    std::exception_ptr error;
    try {
        auto running = body();
        result = co_await std::move(running);
    } catch (...) {
        error = std::current_exception();
    }
    auto forgetting = run.files->forgetTemporary(note);
    co_await std::move(forgetting);
    if (error) {
        std::rethrow_exception(error);
    }
    co_return std::move(*result);
}

QString resourceKindText(bool isFolder) {
    return isFolder ? QStringLiteral("folder") : QStringLiteral("file");
}

QCoro::Task<bool> isSymbolicLink(FilesystemMutationRun run, QString path) {
    auto reading = run.files->entryAttributes(path);
    const std::optional<FileAttributes> entry = co_await std::move(reading);
    co_return entry && entry->isSymbolicLink;
}

QCoro::Task<bool> holdsItemOfKind(FilesystemMutationRun run, QString path, bool isFolder) {
    auto reading = run.files->itemAttributes(path);
    const std::optional<FileAttributes> item = co_await std::move(reading);
    co_return item && item->isFolder == isFolder;
}

QCoro::Task<bool> isDestinationExistsError(FilesystemMutationRun run, std::exception_ptr failure,
                                           QString candidate) {
    bool nameTaken = false;
    try {
        std::rethrow_exception(failure);
    } catch (const StorageFileError& error) {
        nameTaken = error.errorNumber() == EEXIST || error.errorNumber() == ENOTEMPTY;
    } catch (...) {
    }
    if (nameTaken) {
        co_return true;
    }
    auto reading = run.files->itemAttributes(candidate);
    co_return (co_await std::move(reading)).has_value();
}

QCoro::Task<void> requireDestinationAbsent(FilesystemMutationRun run, QString path) {
    // The entry itself: a dangling link still holds the name.
    auto reading = run.files->entryAttributes(path);
    if ((co_await std::move(reading)).has_value()) {
        throw failure(run, "filesystem_destination_exists").naming(path);
    }
}

QCoro::Task<QString> moveItemResolvingNameConflict(FilesystemMutationRun run, QString item, QString folder,
                                                   QString name, bool isFolder) {
    for (int attempt = 0; attempt < kFilesystemNameAttemptLimit; ++attempt) {
        const QString candidate = childPath(folder, numberedCandidateName(name, attempt, isFolder));
        auto moving = failureOf(run.files->moveItem(item, candidate));
        const std::exception_ptr error = (co_await std::move(moving)).error;
        if (!error) {
            co_return candidate;
        }
        auto judging = isDestinationExistsError(run, error, candidate);
        if (!co_await std::move(judging)) {
            std::rethrow_exception(error);
        }
        if (run.policy != Policy::useNumberedName) {
            throw failure(run, "filesystem_destination_exists").naming(candidate);
        }
    }
    throw failure(run, "filesystem_name_collision_limit").naming(childPath(folder, name));
}

QCoro::Task<void> restoreItem(FilesystemMutationRun run, QString temporary, QString former) {
    auto readingTemporary = run.files->entryAttributes(temporary);
    if (!(co_await std::move(readingTemporary)).has_value()) {
        co_return;
    }
    auto readingFormer = run.files->entryAttributes(former);
    if ((co_await std::move(readingFormer)).has_value()) {
        throw failure(run, "filesystem_recovery_destination_exists").naming(former);
    }
    auto moving = run.files->moveItem(temporary, former);
    co_await std::move(moving);
}

QCoro::Task<void> removeRedundantItem(FilesystemMutationRun run, QString path) {
    auto removing = failureOf(run.files->removeTree(path));
    co_await std::move(removing);
}

FilesystemMutationActionError baseFailure(const FilesystemMutationRun& run, QString code) {
    return FilesystemMutationActionError::base(std::move(code), run.operation);
}

FilesystemMutationActionError wrappedFailure(const FilesystemMutationRun& run, QString code,
                                             const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& underlying) {
        return FilesystemMutationActionError::wrapping(std::move(code), run.operation, underlying);
    } catch (...) {
        return baseFailure(run, std::move(code));
    }
}

bool isFilesystemMutationError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const FilesystemMutationActionError&) {
        return true;
    } catch (...) {
        return false;
    }
}

QCoro::Task<TaskFailure> failureOf(QCoro::Task<void> task) {
    TaskFailure failure;
    try {
        co_await std::move(task);
    } catch (...) {
        failure.error = std::current_exception();
    }
    co_return failure;
}

bool isCancellation(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const CancellationError&) {
        return true;
    } catch (...) {
        return false;
    }
}

RuleActionExecutionResult filesystemMutationSuccess(const FilesystemMutationRun& run,
                                                    std::optional<QString> outputKey, const QString& path,
                                                    std::optional<QString> resourceKind, const QString& api,
                                                    const QString& verificationStatus,
                                                    const QString& outcomeCode) {
    RuleComponentValue::Dictionary outputs;
    if (outputKey) {
        outputs.emplace(*outputKey, RuleComponentValue::string(path));
    }
    return RuleActionExecutionResult{std::move(outputs),
                                     filesystemMutationLogDetails(std::move(resourceKind), api,
                                                                  verificationStatus, run.policy,
                                                                  run.operation),
                                     RuleActionOutcome::succeeded({outcomeCode, {}})};
}

QCoro::Task<RuleActionExecutionResult> performCreate(FilesystemMutationRun run, QString parentFolder,
                                                     QString name) {
    const bool isFolder = run.operation == FilesystemMutationOperation::createFolder;
    for (int attempt = 0; attempt < kFilesystemNameAttemptLimit; ++attempt) {
        const QString candidate = childPath(parentFolder, numberedCandidateName(name, attempt, isFolder));
        auto looking = run.files->itemAttributes(candidate);
        const std::optional<FileAttributes> existing = co_await std::move(looking);
        if (existing) {
            if (run.policy == Policy::useNumberedName) {
                continue;
            }
            if (isFolder && run.policy == Policy::useExisting) {
                auto deciding = existingFolderResult(run, candidate);
                co_return co_await std::move(deciding);
            }
            if (isFolder) {
                throw failure(run, "filesystem_destination_exists").naming(candidate);
            }
            auto deciding = existingFileResult(run, candidate, existing->isFolder);
            co_return co_await std::move(deciding);
        }

        run.cancellation.throwIfCancelled();
        auto creating =
            failureOf(isFolder ? run.files->createFolder(candidate) : run.files->createFile(candidate));
        const std::exception_ptr error = (co_await std::move(creating)).error;
        if (!error) {
            auto verifying = verifiedCreation(run, candidate);
            co_return co_await std::move(verifying);
        }

        auto judging = isDestinationExistsError(run, error, candidate);
        if (!co_await std::move(judging)) {
            throw wrappedFailure(
                run, QString::fromLatin1(isFolder ? "create_folder_failed" : "create_file_failed"), error)
                .naming(candidate);
        }
        if (run.policy == Policy::useNumberedName) {
            continue;
        }
        // Taken between the look and the attempt: look again.
        auto lookingAgain = run.files->itemAttributes(candidate);
        const std::optional<FileAttributes> now = co_await std::move(lookingAgain);
        if (isFolder) {
            if (run.policy == Policy::stopWithError || !now) {
                throw failure(run, "filesystem_destination_exists").naming(candidate);
            }
            auto deciding = existingFolderResult(run, candidate);
            co_return co_await std::move(deciding);
        }
        if (!now) {
            throw wrappedFailure(run, QStringLiteral("create_file_failed"), error).naming(candidate);
        }
        auto deciding = existingFileResult(run, candidate, now->isFolder);
        co_return co_await std::move(deciding);
    }
    throw failure(run, "filesystem_name_collision_limit");
}

} // namespace mivo
