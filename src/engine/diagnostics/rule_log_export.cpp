#include "engine/diagnostics/rule_log_export.h"

#include "engine/diagnostics/zip_archive.h"
#include "engine/logging/rule_log_reader.h"
#include "engine/logging/rule_logger.h"
#include "engine/records/rule_logger_support_diagnostics.h"
#include "model/json/json_coding.h"
#include "model/json/json_writer.h"
#include "platform/file_access.h"
#include "platform/freed_memory.h"
#include "storage/file_operations.h"
#include "storage/storage_file_error.h"

#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <qcoro/qcorofuture.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mivo {

namespace {

const QString kEntriesFileName = QStringLiteral("logs.jsonl");
const QString kDiagnosticsFileName = QStringLiteral("diagnostics.json");

/// Refuses a destination that is the log file, written in any form: replacing it would lose
/// the log, and the writer would append to the archive.
void refuseLogFile(const QString& destination, const QString& logFile) {
    const QFileInfo target(destination);
    const QFileInfo log(logFile);
    const QString canonicalLog = log.canonicalFilePath();
    const bool sameCanonical = !canonicalLog.isEmpty() && target.canonicalFilePath() == canonicalLog;
    const bool sameWritten =
        QDir::cleanPath(target.absoluteFilePath()) == QDir::cleanPath(log.absoluteFilePath());
    if (sameCanonical || sameWritten) {
        throw StorageFileError(StorageFileOperation::write, destination, EEXIST);
    }
}

/// Writes every entry as one log line with its line feed, through one handle.
void writeEntries(const std::vector<RuleLoggerStoredEntry>& entries, const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    LogFileHandle file(::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!file.isOpen()) {
        throw StorageFileError(StorageFileOperation::open, path, errno);
    }
    QByteArray pending;
    const auto flush = [&] {
        qsizetype written = 0;
        while (written < pending.size()) {
            const ssize_t count =
                ::write(file.get(), pending.constData() + written, size_t(pending.size() - written));
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0) {
                throw StorageFileError(StorageFileOperation::write, path, count < 0 ? errno : EIO);
            }
            written += count;
        }
        pending.clear();
    };
    for (const RuleLoggerStoredEntry& entry : entries) {
        pending += entry.jsonLine();
        pending += '\n';
        if (pending.size() >= kLogChunkSize) {
            flush();
        }
    }
    flush();
}

void removeStagingFolder(const QString& folder) {
    QDir(folder).removeRecursively(); // best effort: what is left is the system's to clean
}

/// Everything after the logger's first step, on a worker thread. Returns the failure, if any.
std::exception_ptr exportOnWorker(const RuleLogExportSource& source, const QString& destination,
                                  qint64 maximumEntries, const QString& temporaryFolder) {
    try {
        refuseLogFile(destination, source.filePath);

        RuleLoggerSupportDiagnostics diagnostics{source.read.snapshot.loggingHealth, std::nullopt};
        std::vector<RuleLoggerStoredEntry> entries;
        if (maximumEntries >= 1) {
            try {
                if (source.read.openError) {
                    std::rethrow_exception(source.read.openError);
                }
                if (source.read.file.isOpen()) {
                    entries = readRecentEntries(source.read.file, source.filePath,
                                                source.read.snapshot.currentFileSize, maximumEntries);
                }
            } catch (...) {
                entries.clear();
                diagnostics.logReadError =
                    RuleLoggerErrorInfo::make(std::current_exception())
                        .addingDetails(
                            {{QStringLiteral("operation"),
                              RuleLoggerLoggedValue::string(QStringLiteral("readExecutionLogs"))}});
            }
        }

        const QString name = QStringLiteral("mivo-export-") + uuidText(QUuid::createUuid());
        const QString staging = QDir(temporaryFolder).filePath(name);
        // Private to the user: the staged files and the archive hold the user's log.
        if (const int error = makeOwnerOnlyFolder(staging); error != 0) {
            throw StorageFileError(StorageFileOperation::createFolder, staging, error);
        }
        try {
            const QString entriesFile = QDir(staging).filePath(kEntriesFileName);
            const QString diagnosticsFile = QDir(staging).filePath(kDiagnosticsFileName);
            const QString archive = QDir(staging).filePath(name + QStringLiteral(".zip"));
            writeEntries(entries, entriesFile);
            writeFileAtomically(diagnosticsFile, writeJson(diagnostics.toJson(), JsonLayout::Pretty));
            createZipArchive(archive,
                             {{kEntriesFileName, entriesFile}, {kDiagnosticsFileName, diagnosticsFile}});
            // Copied rather than moved: the destination may lie on another file system. The
            // archive is compressed and small beside the log it was made from.
            writeFileAtomically(destination, readWholeFile(archive), std::nullopt, FileAccess::ownerOnly);
        } catch (...) {
            removeStagingFolder(staging);
            throw;
        }
        removeStagingFolder(staging);
        return nullptr;
    } catch (...) {
        return std::current_exception();
    }
}

} // namespace

std::vector<RuleLoggerStoredEntry> readRecentEntries(const LogFileHandle& file, const QString& path,
                                                     qint64 readableSize, qint64 maximumEntries) {
    if (maximumEntries < 1) {
        return {};
    }
    RuleLoggerLogPage newest =
        readRuleLogPage(file, path, readableSize, maximumEntries, std::nullopt, std::nullopt, std::nullopt);
    if (newest.entries.empty() || !newest.nextCursor) {
        return std::move(newest.entries);
    }
    // The oldest run among the newest entries is exported whole.
    std::vector<RuleLoggerStoredEntry> entries = readRuleLogExecutionEntries(
        file, path, readableSize, newest.entries.front().execution.id, newest.nextCursor);
    std::move(newest.entries.begin(), newest.entries.end(), std::back_inserter(entries));
    return entries;
}

QCoro::Task<void> exportRecentLogs(RuleLogger& logger, QString destination, qint64 maximumEntries,
                                   QString temporaryFolder) {
    QCoro::Task<RuleLogExportSource> prepared = logger.prepareForExport();
    // Awaited values are named, never temporaries inside a larger expression: GCC 12 destroys
    // such temporaries twice.
    RuleLogExportSource ready = co_await prepared;
    auto source = std::make_shared<RuleLogExportSource>(std::move(ready));
    QFuture<std::exception_ptr> exported =
        QtConcurrent::run([source, destination, maximumEntries, temporaryFolder] {
            std::exception_ptr failure =
                exportOnWorker(*source, destination, maximumEntries, temporaryFolder);
            // The entries, the staged files' buffers and the archive's were all freed: a long-
            // running process keeps none of it.
            returnFreedMemory();
            return failure;
        });
    const std::exception_ptr failure = co_await exported;
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace mivo
