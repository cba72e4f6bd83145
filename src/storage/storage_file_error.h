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

} // namespace mivo
