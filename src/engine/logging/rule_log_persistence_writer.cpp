#include "engine/logging/rule_log_persistence_writer.h"

#include "engine/records/rule_logger_timestamp_formatter.h"
#include "platform/notification_hub.h"
#include "storage/storage_file_error.h"

#include <QSemaphore>
#include <cerrno>
#include <cstdio>

namespace mivo {

namespace {

const QString kDidAppendEntry = QStringLiteral("Mivo.RuleLogger.didAppendEntry");
const QString kDidFailToPersistEntry = QStringLiteral("Mivo.RuleLogger.didFailToPersistEntry");

/// The entry's own time when its text reads back, else the time of the write.
QDateTime entryTimeOr(const QString& timestamp, const QDateTime& fallback) {
    return RuleLoggerTimestampFormatter::shared().parse(timestamp).value_or(fallback);
}

} // namespace

RuleLogPersistenceWriter::RuleLogPersistenceWriter(const RuleLoggerConfiguration& configuration,
                                                   NotificationHub& notifications)
    : m_notifications(notifications)
    , m_file(configuration.directory, configuration.fileName, configuration.maximumTotalBytes)
    , m_queue(QStringLiteral("app.mivo.rule-log-persistence")) {}

RuleLogPersistenceWriter::~RuleLogPersistenceWriter() = default;

void RuleLogPersistenceWriter::enqueue(std::shared_ptr<const RuleLoggerStoredEntry> entry,
                                       RuleLogWriteTime time) {
    m_queue.async([this, entry = std::move(entry), time = std::move(time)] { persist(*entry, time); });
}

void RuleLogPersistenceWriter::enqueue(std::vector<Write> writes) {
    if (writes.empty()) {
        return;
    }
    m_queue.async([this, writes = std::move(writes)] {
        for (const auto& [entry, time] : writes) {
            persist(*entry, time);
        }
    });
}

void RuleLogPersistenceWriter::runAndWait(const std::function<void()>& work) {
    QSemaphore done;
    m_queue.async([&] {
        work();
        done.release();
    });
    done.acquire();
}

RuleLogPersistenceSnapshot RuleLogPersistenceWriter::snapshotOnQueue() {
    if (!m_everOpened) {
        try {
            m_file.open();
            m_everOpened = true;
        } catch (const StorageFileError&) {
            // Nothing to read yet; the next entry tries again and reports its failure.
        }
    }
    std::optional<QDateTime> lastSuccessfulWriteAt;
    if (m_lastSuccessfulWrite) {
        lastSuccessfulWriteAt = entryTimeOr(m_lastSuccessfulWrite->timestamp, m_lastSuccessfulWrite->wall);
    }
    return RuleLogPersistenceSnapshot{
        m_file.size(), RuleLoggerLoggingHealth{m_successfulWriteCount, m_writeFailureCount,
                                               std::move(lastSuccessfulWriteAt), m_latestWriteFailure}};
}

RuleLogPersistenceSnapshot RuleLogPersistenceWriter::snapshot() {
    RuleLogPersistenceSnapshot result;
    runAndWait([&] { result = snapshotOnQueue(); });
    return result;
}

RuleLogReadSnapshot RuleLogPersistenceWriter::snapshotForReading() {
    RuleLogReadSnapshot result;
    runAndWait([&] {
        result.snapshot = snapshotOnQueue();
        try {
            result.file = LogFileHandle::openForReading(m_file.path());
        } catch (const StorageFileError& error) {
            if (error.errorNumber() != ENOENT) {
                result.openError = std::current_exception();
            }
        }
    });
    return result;
}

void RuleLogPersistenceWriter::openIfNeeded(const RuleLogWriteTime& time) {
    if (m_file.isOpen()) {
        return;
    }
    if (!m_backoff.mayTry(time.continuous)) {
        throw StorageFileError(StorageFileOperation::write, m_file.path(), EBADF);
    }
    try {
        m_file.open();
    } catch (const StorageFileError&) {
        if (m_backoff.isWaiting()) {
            m_backoff.failed(time.continuous);
        }
        throw;
    }
    m_everOpened = true;
    m_backoff.succeeded();
}

void RuleLogPersistenceWriter::persist(const RuleLoggerStoredEntry& entry, const RuleLogWriteTime& time) {
    const bool wasOpen = m_file.isOpen();
    try {
        openIfNeeded(time);
        m_file.append(entry.jsonLine());
        m_file.trimIfNeeded();
    } catch (const std::exception& error) {
        if (wasOpen && !m_file.isOpen()) {
            m_backoff.failed(time.continuous); // the handle is lost
        }
        reportFailure(entry, time, error);
        return;
    }
    m_lastSuccessfulWrite = SuccessfulWrite{entry.timestamp, time.wall};
    ++m_successfulWriteCount;
    m_notifications.post(kDidAppendEntry);
}

void RuleLogPersistenceWriter::reportFailure(const RuleLoggerStoredEntry& entry, const RuleLogWriteTime& time,
                                             const std::exception& error) {
    ++m_writeFailureCount;
    RuleLoggerErrorInfo info = RuleLoggerErrorInfo::make(error).addingDetails(
        {{QStringLiteral("operation"), RuleLoggerLoggedValue::string(QStringLiteral("persistLogEntry"))},
         {QStringLiteral("eventType"), RuleLoggerLoggedValue::string(rawValue(entry.execution.type))}});
    const QByteArray description = info.message.toUtf8();
    m_latestWriteFailure = RuleLoggerLogWriteFailure{
        entry.execution.id, entry.execution.type, entryTimeOr(entry.timestamp, time.wall), std::move(info)};
    std::fprintf(stdout, "[RuleLogger] Failed to write log entry: %s\n", description.constData());
    std::fflush(stdout);
    m_notifications.post(kDidFailToPersistEntry);
}

} // namespace mivo
