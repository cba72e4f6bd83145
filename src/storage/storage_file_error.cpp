#include "storage/storage_file_error.h"

#include "platform/file_access.h"

#include <QLocale>
#include <cstring>
#include <sys/stat.h>

namespace mivo {

namespace {

QString verbPhrase(StorageFileOperation operation) {
    switch (operation) {
    case StorageFileOperation::createFolder:
        return QStringLiteral("create the folder");
    case StorageFileOperation::listFolder:
        return QStringLiteral("list the folder");
    case StorageFileOperation::readAttributes:
        return QStringLiteral("read the attributes of");
    case StorageFileOperation::read:
        return QStringLiteral("read");
    case StorageFileOperation::move:
        return QStringLiteral("move");
    case StorageFileOperation::remove:
        return QStringLiteral("remove");
    case StorageFileOperation::createTemporaryFile:
        return QStringLiteral("create the temporary file for");
    case StorageFileOperation::writeTemporaryFile:
        return QStringLiteral("write the temporary file for");
    case StorageFileOperation::syncTemporaryFile:
        return QStringLiteral("flush the temporary file for");
    case StorageFileOperation::replace:
        return QStringLiteral("move the new file into place at");
    case StorageFileOperation::syncFolder:
        return QStringLiteral("flush the folder of");
    case StorageFileOperation::fitInCache:
        return QStringLiteral("keep within the image cache's size limit");
    case StorageFileOperation::open:
        return QStringLiteral("open");
    case StorageFileOperation::write:
        return QStringLiteral("write to");
    case StorageFileOperation::truncate:
        return QStringLiteral("cut back");
    case StorageFileOperation::createFile:
        return QStringLiteral("create the file");
    case StorageFileOperation::compareFolders:
        return QStringLiteral("find the folders above");
    }
    return QStringLiteral("use");
}

QString systemReason(int errorNumber) {
    char buffer[256];
    // GNU strerror_r may return a static string instead of filling the buffer.
    const char* text = strerror_r(errorNumber, buffer, sizeof buffer);
    return QString::fromLocal8Bit(text);
}

} // namespace

QString storageFileOperationName(StorageFileOperation operation) {
    switch (operation) {
    case StorageFileOperation::createFolder:
        return QStringLiteral("create_folder");
    case StorageFileOperation::listFolder:
        return QStringLiteral("list_folder");
    case StorageFileOperation::readAttributes:
        return QStringLiteral("read_attributes");
    case StorageFileOperation::read:
        return QStringLiteral("read");
    case StorageFileOperation::move:
        return QStringLiteral("move");
    case StorageFileOperation::remove:
        return QStringLiteral("remove");
    case StorageFileOperation::createTemporaryFile:
        return QStringLiteral("create_temporary_file");
    case StorageFileOperation::writeTemporaryFile:
        return QStringLiteral("write_temporary_file");
    case StorageFileOperation::syncTemporaryFile:
        return QStringLiteral("sync_temporary_file");
    case StorageFileOperation::replace:
        return QStringLiteral("replace");
    case StorageFileOperation::syncFolder:
        return QStringLiteral("sync_folder");
    case StorageFileOperation::fitInCache:
        return QStringLiteral("fit_in_cache");
    case StorageFileOperation::open:
        return QStringLiteral("open");
    case StorageFileOperation::write:
        return QStringLiteral("write");
    case StorageFileOperation::truncate:
        return QStringLiteral("truncate");
    case StorageFileOperation::createFile:
        return QStringLiteral("create_file");
    case StorageFileOperation::compareFolders:
        return QStringLiteral("compare_folders");
    }
    return QStringLiteral("unknown");
}

StorageFileError::StorageFileError(StorageFileOperation operation, const QString& path, int errorNumber)
    : RuleCodedError(QStringLiteral("storage_file_operation_failed"),
                     QStringLiteral("Could not %1 \"%2\": %3.")
                         .arg(verbPhrase(operation), path, systemReason(errorNumber)),
                     QJsonObject{{QStringLiteral("operation"), storageFileOperationName(operation)},
                                 {QStringLiteral("errno"), errorNumber}})
    , m_operation(operation)
    , m_path(path)
    , m_errorNumber(errorNumber) {}

namespace {

QString reasonName(RefusedFileError::Reason reason) {
    switch (reason) {
    case RefusedFileError::Reason::notRegularFile:
        return QStringLiteral("not_regular_file");
    case RefusedFileError::Reason::tooLarge:
        return QStringLiteral("too_large");
    case RefusedFileError::Reason::textTooLong:
        return QStringLiteral("text_too_long");
    case RefusedFileError::Reason::tooManyValues:
        return QStringLiteral("too_many_values");
    }
    return QString();
}

QString dataSize(qint64 bytes) {
    return QLocale::c().formattedDataSize(bytes, 0, QLocale::DataSizeIecFormat);
}

} // namespace

RefusedFileError::RefusedFileError(Reason reason, const QString& path, const QString& message, qint64 limit)
    : RuleCodedError(
          QStringLiteral("file_refused"), message,
          QJsonObject{{QStringLiteral("reason"), reasonName(reason)}, {QStringLiteral("limit"), limit}})
    , m_reason(reason)
    , m_path(path) {}

RefusedFileError RefusedFileError::notRegularFile(const QString& path, unsigned mode) {
    return RefusedFileError(
        Reason::notRegularFile, path,
        QStringLiteral("\"%1\" is %2, not a regular file, so it is not read.").arg(path, fileItemKind(mode)),
        0);
}

RefusedFileError RefusedFileError::tooLarge(const QString& path, qint64 limit) {
    return RefusedFileError(
        Reason::tooLarge, path,
        QStringLiteral("\"%1\" is larger than %2, the most that is read of it, so it is not read.")
            .arg(path, dataSize(limit)),
        limit);
}

RefusedFileError RefusedFileError::textTooLong(const QString& path, qint64 limit) {
    return RefusedFileError(Reason::textTooLong, path,
                            QStringLiteral("\"%1\" holds a text longer than %2 characters, the most that is "
                                           "read of one text, so it is not read.")
                                .arg(path, QLocale(QLocale::English).toString(limit)),
                            limit);
}

RefusedFileError RefusedFileError::tooManyValues(const QString& path, qint64 limit) {
    return RefusedFileError(
        Reason::tooManyValues, path,
        QStringLiteral("\"%1\" holds more than %2 values, the most that is read of a file "
                       "of its size, so it is not read.")
            .arg(path, QLocale(QLocale::English).toString(limit)),
        limit);
}

} // namespace mivo
