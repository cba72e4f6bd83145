#pragma once

#include "engine/logging/rule_log_file.h"
#include "engine/logging/rule_log_retry_backoff.h"
#include "engine/logging/rule_logger_configuration.h"
#include "engine/records/rule_logger_logging_health.h"
#include "engine/records/rule_logger_stored_entry.h"
#include "platform/clock.h"
#include "shared/serial_queue.h"

#include <QDateTime>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace mivo {

class NotificationHub;

/// The writer's file size and write health, taken in one piece.
struct RuleLogPersistenceSnapshot {
    /// The bytes of the log file as the writer counts them.
    qint64 currentFileSize = 0;
    RuleLoggerLoggingHealth loggingHealth;
};

/// A snapshot taken together with the log file opened for reading in the same step: the
/// handle's file holds exactly the counted bytes, whatever trim replaces the file later.
struct RuleLogReadSnapshot {
    RuleLogPersistenceSnapshot snapshot;
    /// Not open when there is no log file, or when it could not be opened (`openError`, a
    /// StorageFileError).
    LogFileHandle file;
    std::exception_ptr openError;
};

/// When an entry was handed over, read from the clock on the main thread (the clock is not
/// read from other threads).
struct RuleLogWriteTime {
    QDateTime wall;
    Clock::Duration continuous{0};
};

/// The only writer of the execution log file: appends each entry as one JSON line on a serial
/// queue of its own, keeps the file within its size cap, and keeps a health record of its
/// writes. A failed write never reaches the run that logged the entry: it is counted,
/// remembered, printed ("[RuleLogger] Failed to write log entry: ...") and announced
/// ("Mivo.RuleLogger.didFailToPersistEntry"); a write is announced as
/// "Mivo.RuleLogger.didAppendEntry". Neither entry nor write is retried.
///
/// When the file's handle is lost (it could not be reopened after a trim), entries fail until
/// the file opens again, which is tried at the next entry 1 s after the loss, then with a
/// doubling wait up to a minute.
///
/// Destroying the writer completes every write handed to it first.
class RuleLogPersistenceWriter final {
public:
    RuleLogPersistenceWriter(const RuleLoggerConfiguration& configuration, NotificationHub& notifications);
    ~RuleLogPersistenceWriter();
    RuleLogPersistenceWriter(const RuleLogPersistenceWriter&) = delete;
    RuleLogPersistenceWriter& operator=(const RuleLogPersistenceWriter&) = delete;

    /// An entry to write, shared with the entry's other readers (they only read it).
    using Write = std::pair<std::shared_ptr<const RuleLoggerStoredEntry>, RuleLogWriteTime>;

    /// Schedules the entry's write and returns at once. Any thread.
    void enqueue(std::shared_ptr<const RuleLoggerStoredEntry> entry, RuleLogWriteTime time);
    /// Schedules the writes in order, in one call to the writer's queue. Any thread.
    void enqueue(std::vector<Write> writes);
    /// The size and health once every entry handed over before has been written (or failed).
    /// Before the first write it opens the file, so a log of an earlier start counts with its
    /// size. Blocks until the writer's queue reaches it: worker threads only, never the main
    /// thread.
    RuleLogPersistenceSnapshot snapshot();
    /// As `snapshot`, with the log file opened for reading at that moment. Worker threads only.
    RuleLogReadSnapshot snapshotForReading();

private:
    /// Runs `work` on the writer's queue after everything handed over before, and waits for it.
    void runAndWait(const std::function<void()>& work);
    RuleLogPersistenceSnapshot snapshotOnQueue();
    void persist(const RuleLoggerStoredEntry& entry, const RuleLogWriteTime& time);
    void openIfNeeded(const RuleLogWriteTime& time);
    void reportFailure(const RuleLoggerStoredEntry& entry, const RuleLogWriteTime& time,
                       const std::exception& error);

    NotificationHub& m_notifications;
    RuleLogFile m_file;
    RuleLogRetryBackoff m_backoff;
    bool m_everOpened = false;
    qint64 m_successfulWriteCount = 0;
    qint64 m_writeFailureCount = 0;
    /// The latest successful write: its entry's timestamp text and the time of the write, read
    /// as the entry's own time only when a snapshot asks (parsing it costs more than the write).
    struct SuccessfulWrite {
        QString timestamp;
        QDateTime wall;
    };
    std::optional<SuccessfulWrite> m_lastSuccessfulWrite;
    std::optional<RuleLoggerLogWriteFailure> m_latestWriteFailure;
    /// Last, so that it is destroyed first: its destructor runs the writes still queued.
    SerialQueue m_queue;
};

} // namespace mivo
