#pragma once

#include "engine/process/rule_action_process_result.h"
#include "platform/cancellation_token.h"
#include "platform/rule_coded_error.h"
#include "storage/file_operations.h"

#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mivo {

class RuleActionProcessRunner;

/// The file system as the file and folder actions reach it: every call that looks at or
/// changes an item goes through here, so that tests can put a failure, a pause or a
/// case-folding folder in front of the real calls.
///
/// Calls are made from the main thread and awaited; the blocking ones run on a worker
/// (QtConcurrent) and, once started, run to their end. Paths are absolute. Failures of the
/// file calls are StorageFileError (errno and stage); nothing here ever replaces an item.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    /// The entry at `path` itself (lstat: a link is a link); none when nothing is there.
    virtual QCoro::Task<std::optional<FileAttributes>> entryAttributes(QString path) = 0;
    /// What `path` leads to, following links (stat); none when nothing is there.
    virtual QCoro::Task<std::optional<FileAttributes>> itemAttributes(QString path) = 0;
    /// One new folder (no parents made); EEXIST when anything stands at `path`.
    virtual QCoro::Task<void> createFolder(QString path) = 0;
    /// One new empty file; EEXIST when anything stands at `path`.
    virtual QCoro::Task<void> createFile(QString path) = 0;
    /// One rename that never replaces: EEXIST or ENOTEMPTY when something stands at
    /// `destination`, EXDEV when it lies on another file system.
    virtual QCoro::Task<void> moveItem(QString source, QString destination) = 0;
    /// Removes the item and everything below it, following no link; goes on past what it
    /// cannot remove and then fails with the first failure.
    virtual QCoro::Task<void> removeTree(QString path) = 0;
    /// Moves the item to the user's trash (freedesktop.org: $XDG_DATA_HOME/Trash, or the
    /// volume's ".Trash-<uid>"). Throws FileTrashError.
    virtual QCoro::Task<void> trashItem(QString path) = 0;
    /// Whether the folder `item` is `folder` or lies below it, by device and inode.
    virtual QCoro::Task<bool> folderContainsOrIs(QString folder, QString item) = 0;
    /// The bytes of the regular file at `path`, at most `limit`, provided it is still the item
    /// `expected` names (no link followed, no FIFO waited on): `readExpectedFile`. Stops at
    /// the next chunk once `token` fires (CancellationError).
    virtual QCoro::Task<QByteArray> readFile(QString path, FileAttributes expected, qint64 limit,
                                             CancellationToken token) = 0;
    /// Appends `bytes` to the existing file and flushes it: `appendToFile`.
    virtual QCoro::Task<void> appendToFile(QString path, QByteArray bytes) = 0;
    /// A new file holding `bytes` with the mode (and owner) of `like`: `writeNewFileLike`.
    virtual QCoro::Task<void> writeNewFile(QString path, QByteArray bytes, QString like) = 0;
    /// Renames `source` over `destination` in the same folder, replacing it: `replaceFile`.
    virtual QCoro::Task<void> replaceItem(QString source, QString destination) = 0;
    /// `RuleActionProcessRunner::copyItem`: one file, attributes kept.
    virtual QCoro::Task<RuleActionProcessResult> copyFile(QString source, QString destination,
                                                          CancellationToken token) = 0;
    /// `RuleActionProcessRunner::copyTree`: a file or a folder with everything in it, links kept.
    virtual QCoro::Task<RuleActionProcessResult> copyTree(QString source, QString destination,
                                                          CancellationToken token) = 0;
    /// Notes the hidden temporary a run is about to make at `temporary` (for a move or a rename
    /// through a temporary name, with the item's own path `original`), so that the start after
    /// this process was killed cleans it up (TemporaryItemRecords); answers the note for
    /// `forgetTemporary`. Never fails: without a note the run goes on.
    virtual QCoro::Task<QString> noteTemporary(QString temporary, std::optional<QString> original) = 0;
    /// Drops the note once its temporary is gone or has its final name; an empty note does
    /// nothing. Never fails.
    virtual QCoro::Task<void> forgetTemporary(QString note) = 0;
};

/// The trash refused an item ("file_trash_failed"). It carries no path: the trash does not
/// say why.
class FileTrashError final : public RuleCodedError {
public:
    FileTrashError();
};

/// The real file system: storage's POSIX calls on QtConcurrent, copies as "cp" processes.
class LocalFileSystem final : public FileSystem {
public:
    struct Folders {
        /// The home trash; empty: the user's ($XDG_DATA_HOME/Trash), read at each call.
        QString homeTrash;
        /// Where temporaries in flight are noted (TemporaryItemRecords); empty: nowhere.
        QString temporaryRecords;
    };

    /// The runner may serve other handlers too; its clock must outlive it.
    explicit LocalFileSystem(std::shared_ptr<RuleActionProcessRunner> processes, Folders folders = {});

    QCoro::Task<std::optional<FileAttributes>> entryAttributes(QString path) override;
    QCoro::Task<std::optional<FileAttributes>> itemAttributes(QString path) override;
    QCoro::Task<void> createFolder(QString path) override;
    QCoro::Task<void> createFile(QString path) override;
    QCoro::Task<void> moveItem(QString source, QString destination) override;
    QCoro::Task<void> removeTree(QString path) override;
    QCoro::Task<void> trashItem(QString path) override;
    QCoro::Task<bool> folderContainsOrIs(QString folder, QString item) override;
    QCoro::Task<QByteArray> readFile(QString path, FileAttributes expected, qint64 limit,
                                     CancellationToken token) override;
    QCoro::Task<void> appendToFile(QString path, QByteArray bytes) override;
    QCoro::Task<void> writeNewFile(QString path, QByteArray bytes, QString like) override;
    QCoro::Task<void> replaceItem(QString source, QString destination) override;
    QCoro::Task<RuleActionProcessResult> copyFile(QString source, QString destination,
                                                  CancellationToken token) override;
    QCoro::Task<RuleActionProcessResult> copyTree(QString source, QString destination,
                                                  CancellationToken token) override;
    QCoro::Task<QString> noteTemporary(QString temporary, std::optional<QString> original) override;
    QCoro::Task<void> forgetTemporary(QString note) override;

private:
    /// Names the copy's process in the note of the temporary it fills, if there is one.
    std::function<QCoro::Task<void>(qint64)> writerNoter(const QString& destination) const;

    std::shared_ptr<RuleActionProcessRunner> m_processes;
    Folders m_folders;
    /// The notes in flight by their temporary's path. Main thread.
    QHash<QString, QString> m_notes;
};

} // namespace mivo
