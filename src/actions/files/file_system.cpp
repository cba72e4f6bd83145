#include "actions/files/file_system.h"

#include "engine/process/rule_action_process_runner.h"
#include "storage/file_trash.h"
#include "storage/storage_file_error.h"
#include "storage/storage_locations.h"
#include "storage/temporary_item_records.h"

#include <QFile>
#include <QtConcurrent/QtConcurrent>
#include <atomic>
#include <exception>
#include <qcoro/qcorofuture.h>
#include <type_traits>

namespace mivo {

namespace {

/// Runs `work` on a worker thread and hands back its value or its exception.
template <typename Work> auto onWorker(Work work) -> QCoro::Task<std::invoke_result_t<Work>> {
    using T = std::invoke_result_t<Work>;
    struct Outcome {
        std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
        std::exception_ptr error;
    };
    QFuture<Outcome> running = QtConcurrent::run([work = std::move(work)]() -> Outcome {
        Outcome outcome;
        try {
            if constexpr (std::is_void_v<T>) {
                work();
                outcome.value = true;
            } else {
                outcome.value = work();
            }
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    });
    Outcome outcome = co_await running;
    if (outcome.error) {
        std::rethrow_exception(outcome.error);
    }
    if constexpr (!std::is_void_v<T>) {
        co_return std::move(*outcome.value);
    }
}

/// TemporaryItemRecords::noteWriter on a worker.
QCoro::Task<void> noteWriter(QString recordsFolder, QString note, qint64 pid) {
    auto noting =
        onWorker([recordsFolder, note, pid] { TemporaryItemRecords(recordsFolder).noteWriter(note, pid); });
    co_await std::move(noting);
}

} // namespace

FileTrashError::FileTrashError()
    : RuleCodedError(QStringLiteral("file_trash_failed"),
                     QStringLiteral("The item could not be moved to the trash.")) {}

LocalFileSystem::LocalFileSystem(std::shared_ptr<RuleActionProcessRunner> processes, Folders folders)
    : m_processes(std::move(processes))
    , m_folders(std::move(folders)) {}

QCoro::Task<std::optional<FileAttributes>> LocalFileSystem::entryAttributes(QString path) {
    auto working = onWorker([path] { return mivo::entryAttributes(path); });
    co_return co_await std::move(working);
}

QCoro::Task<std::optional<FileAttributes>> LocalFileSystem::itemAttributes(QString path) {
    auto working = onWorker([path]() -> std::optional<FileAttributes> {
        try {
            return readFileAttributes(path);
        } catch (const StorageFileError&) {
            return std::nullopt;
        }
    });
    co_return co_await std::move(working);
}

QCoro::Task<void> LocalFileSystem::createFolder(QString path) {
    auto working = onWorker([path] { mivo::createFolder(path); });
    co_await std::move(working);
}

QCoro::Task<void> LocalFileSystem::createFile(QString path) {
    auto working = onWorker([path] { createEmptyFile(path); });
    co_await std::move(working);
}

QCoro::Task<void> LocalFileSystem::moveItem(QString source, QString destination) {
    auto working = onWorker([source, destination] { moveFile(source, destination); });
    co_await std::move(working);
}

QCoro::Task<void> LocalFileSystem::removeTree(QString path) {
    auto working = onWorker([path] { mivo::removeTree(path); });
    co_await std::move(working);
}

QCoro::Task<void> LocalFileSystem::trashItem(QString path) {
    const QString homeTrash =
        m_folders.homeTrash.isEmpty() ? StorageLocations::standard().homeTrashFolder() : m_folders.homeTrash;
    const QDateTime now = m_processes->clock().now();
    auto working = onWorker([path, homeTrash, now] {
        try {
            moveToTrash(path, homeTrash, now);
        } catch (const StorageFileError&) {
            throw FileTrashError();
        }
    });
    co_await std::move(working);
}

QCoro::Task<bool> LocalFileSystem::folderContainsOrIs(QString folder, QString item) {
    auto working = onWorker([folder, item] { return mivo::folderContainsOrIs(folder, item); });
    co_return co_await std::move(working);
}

QCoro::Task<QByteArray> LocalFileSystem::readFile(QString path, FileAttributes expected, qint64 limit,
                                                  CancellationToken token) {
    // The token belongs to this thread; the worker only reads a flag it sets.
    const auto cancelled = std::make_shared<std::atomic_bool>(token.isCancelled());
    const CancellationRegistration registration = token.onCancel([cancelled] { *cancelled = true; });
    auto working = onWorker([path, expected, limit, cancelled] {
        return readExpectedFile(path, expected, limit, [cancelled] { return cancelled->load(); });
    });
    co_return co_await std::move(working);
}

QCoro::Task<void> LocalFileSystem::appendToFile(QString path, QByteArray bytes) {
    auto working = onWorker([path, bytes] { mivo::appendToFile(path, bytes); });
    co_await std::move(working);
}

QCoro::Task<void> LocalFileSystem::writeNewFile(QString path, QByteArray bytes, QString like) {
    auto working = onWorker([path, bytes, like] { writeNewFileLike(path, bytes, like); });
    co_await std::move(working);
}

QCoro::Task<void> LocalFileSystem::replaceItem(QString source, QString destination) {
    auto working = onWorker([source, destination] { replaceFile(source, destination); });
    co_await std::move(working);
}

QCoro::Task<RuleActionProcessResult> LocalFileSystem::copyFile(QString source, QString destination,
                                                               CancellationToken token) {
    auto copying = m_processes->copyItem(source, destination, std::move(token), writerNoter(destination));
    co_return co_await std::move(copying);
}

QCoro::Task<RuleActionProcessResult> LocalFileSystem::copyTree(QString source, QString destination,
                                                               CancellationToken token) {
    auto copying = m_processes->copyTree(source, destination, std::move(token), writerNoter(destination));
    co_return co_await std::move(copying);
}

QCoro::Task<QString> LocalFileSystem::noteTemporary(QString temporary, std::optional<QString> original) {
    if (m_folders.temporaryRecords.isEmpty()) {
        co_return QString();
    }
    auto working =
        onWorker([records = TemporaryItemRecords(m_folders.temporaryRecords), temporary, original] {
            return records.add({temporary, original});
        });
    const QString note = co_await std::move(working);
    if (!note.isEmpty()) {
        m_notes.insert(temporary, note);
    }
    co_return note;
}

std::function<QCoro::Task<void>(qint64)> LocalFileSystem::writerNoter(const QString& destination) const {
    const QString note = m_notes.value(destination);
    if (note.isEmpty()) {
        return {};
    }
    // A copy left running by a killed Mivo would go on filling the temporary while the next
    // start removes it; named in the note, it is ended first.
    return [folder = m_folders.temporaryRecords, note](qint64 pid) {
        return noteWriter(folder, note, pid);
    };
}

QCoro::Task<void> LocalFileSystem::forgetTemporary(QString note) {
    if (note.isEmpty()) {
        co_return;
    }
    m_notes.removeIf([&note](const auto& entry) { return entry.value() == note; });
    auto working = onWorker(
        [records = TemporaryItemRecords(m_folders.temporaryRecords), note] { records.remove(note); });
    co_await std::move(working);
}

} // namespace mivo
