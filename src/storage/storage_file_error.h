#pragma once

#include "platform/rule_coded_error.h"

namespace mivo {

/// The file operation that failed, named in the error so that a failed save says which stage
/// broke (the temporary file, its flush, the rename or the folder's flush).
enum class StorageFileOperation {
    createFolder,
    listFolder,
    readAttributes,
    read,
    move,
    remove,
    createTemporaryFile,
    writeTemporaryFile,
    syncTemporaryFile,
    replace,
    syncFolder,
    fitInCache,
    open,
    write,
    truncate,
    createFile,
    compareFolders,
};

/// The stable snake_case name of an operation ("sync_temporary_file").
QString storageFileOperationName(StorageFileOperation operation);

/// A failed file-system operation of the storage. Code "storage_file_operation_failed";
/// details {"operation": name, "errno": number}. The message names the file for the user;
/// the details never hold a path, so the error can be reported as it stands.
class StorageFileError final : public RuleCodedError {
public:
    StorageFileError(StorageFileOperation operation, const QString& path, int errorNumber);

    StorageFileOperation operation() const noexcept { return m_operation; }
    const QString& path() const noexcept { return m_path; }
    /// The errno value; ENOSPC for a file that does not fit in the image cache.
    int errorNumber() const noexcept { return m_errorNumber; }

private:
    StorageFileOperation m_operation;
    QString m_path;
    int m_errorNumber;
};

/// A file refused before it is read whole or decoded: it is no regular file (a folder, a named
/// pipe, a device, a socket), it is larger than the reader takes, one text in it is longer
/// than the reader takes, or it holds more values than the reader takes of a file its size.
/// Code "file_refused"; details {"reason": "not_regular_file", "too_large", "text_too_long" or
/// "too_many_values", "limit": bytes, UTF-16 units for a text, or values}. The message names the
/// file and says why; the details never hold a path.
class RefusedFileError final : public RuleCodedError {
public:
    enum class Reason { notRegularFile, tooLarge, textTooLong, tooManyValues };

    /// `mode` is the st_mode of the item found.
    static RefusedFileError notRegularFile(const QString& path, unsigned mode);
    static RefusedFileError tooLarge(const QString& path, qint64 limit);
    static RefusedFileError textTooLong(const QString& path, qint64 limit);
    static RefusedFileError tooManyValues(const QString& path, qint64 limit);

    Reason reason() const noexcept { return m_reason; }
    const QString& path() const noexcept { return m_path; }

private:
    RefusedFileError(Reason reason, const QString& path, const QString& message, qint64 limit);

    Reason m_reason;
    QString m_path;
};

} // namespace mivo
