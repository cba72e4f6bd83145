#pragma once

#include "engine/logging/recorded_entry_sink.h"
#include "engine/logging/rule_execution_tracker.h"
#include "engine/logging/rule_log_persistence_writer.h"
#include "engine/logging/rule_log_reader.h"
#include "engine/logging/rule_logger_configuration.h"
#include "engine/records/rule_logger_completed_execution.h"
#include "engine/records/rule_logger_entry.h"
#include "engine/records/rule_logger_persistence_status.h"
#include "shared/serial_queue.h"

#include <QDateTime>
#include <QObject>
#include <QUuid>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace mivo {

class Clock;
class NotificationHub;

/// What an export reads: the writer's snapshot with the log file opened at that moment, and
/// where the log file is.
struct RuleLogExportSource {
    RuleLogReadSnapshot read;
    QString filePath;
};

/// The one object through which the application reaches the execution log: runs record their
/// entries through it, the log window reads pages through it. It numbers each entry within its
/// run, keeps recent runs in memory, announces each entry ("Mivo.RuleLogger.didRecordEntry",
/// the stored entry in the payload's "entry"), hands it to its writer without waiting for the
/// disk, and returns a run's complete record when the run ends.
///
/// Built once by the composition and passed to its users. Its operations are awaited from the
/// main thread and run one at a time on a thread of the logger's own, never blocking the main
/// thread. Logging never fails a run.
class RuleLogger final {
public:
    using Configuration = RuleLoggerConfiguration;
    /// Makes an entry when the logger needs it, on the logger's thread: it reads only what
    /// nobody changes meanwhile (a run's own copy of its rule and event, the catalogue), keeps
    /// alive what it reads, and owns nothing that must end on the main thread (it is destroyed
    /// on the logger's thread).
    using EntryBuilder = std::function<RuleLoggerEntry()>;

    /// While one is open, the entries recorded on the main thread wait there and are handed to
    /// the writer together, in the order they were recorded, when the last one closes; an
    /// operation that goes to the logger's thread (a run's "execution_finished" entry, a read)
    /// hands them over first. Those recorded with `recordLater` are built after that, on the
    /// logger's thread. A run's start opens one, so that what the run does up to its first wait
    /// (starting a process, say) neither builds log items nor wakes the logger's thread. Main
    /// thread; the logger must outlive it.
    class Hold final {
    public:
        explicit Hold(RuleLogger& logger);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        RuleLogger& m_logger;
    };

    /// Touches no file. The sinks, when given, must outlive the logger.
    RuleLogger(Configuration configuration, Clock& clock, NotificationHub& notifications,
               RecordedEntrySink* analytics = nullptr, RecordedEntrySink* errorReporter = nullptr);
    /// Completes every write handed to the writer.
    ~RuleLogger();
    RuleLogger(const RuleLogger&) = delete;
    RuleLogger& operator=(const RuleLogger&) = delete;

    const Configuration& configuration() const { return m_configuration; }

    /// Records one entry; returns the run's complete record for its "execution_finished"
    /// entry, none for any other. Never fails.
    QCoro::Task<std::optional<RuleLoggerCompletedExecution>> record(RuleLoggerEntry entry);
    /// Records the entry that `build` makes, never an "execution_finished" one, built on the
    /// logger's thread: handed over at once when no hold is open, else when the holds close.
    /// Either way it takes its place among the entries and its write time now, so the log reads
    /// as if it had been recorded now; the main thread does not wait for it.
    void recordLater(EntryBuilder build);

    /// Lets reads go up to everything written so far: waits until the writer has written every
    /// entry handed to it, and returns its size and health. Never fails.
    QCoro::Task<RuleLogPersistenceSnapshot> prepareForReading();
    /// As `prepareForReading`, and opens the log file for reading in the same step, for a
    /// reader that works on its own thread (the diagnostics export). Never fails: an open
    /// error is handed over in the result.
    QCoro::Task<RuleLogExportSource> prepareForExport();
    /// The writer's latest failed write since the start, if any.
    QCoro::Task<std::optional<RuleLoggerLogWriteFailure>> fetchLastWriteFailure();

    /// Up to `limit` entries before `cursor` that match the query and run. Throws
    /// StorageFileError.
    QCoro::Task<RuleLoggerLogPage> readPage(qint64 limit,
                                            std::optional<RuleLoggerLogCursor> cursor = std::nullopt,
                                            std::optional<QString> query = std::nullopt,
                                            std::optional<QUuid> executionID = std::nullopt);
    /// Up to `limit` entries after `cursor` that match the query. Throws StorageFileError.
    QCoro::Task<RuleLoggerLogPage> readLatestPage(std::optional<RuleLoggerLogCursor> cursor, qint64 limit,
                                                  std::optional<QString> query = std::nullopt);
    /// Every entry of one run, in file order. Throws StorageFileError.
    QCoro::Task<std::vector<RuleLoggerStoredEntry>> readExecutionEntries(QUuid executionID);

private:
    /// An entry recorded while a hold is open: built, or to build.
    struct HeldEntry {
        std::optional<RuleLoggerEntry> entry;
        EntryBuilder build;
        RuleLogWriteTime time;
    };

    /// Hands the held entries to the queue in one call; those to build are built there.
    void releaseHeldEntries();
    /// The entry `build` makes; none when it throws (logging never fails a run). Logger's thread.
    static std::optional<RuleLoggerEntry> builtEntry(const EntryBuilder& build);
    /// Runs `work` on the logger's queue, awaited from the main thread.
    template <typename T> QCoro::Task<T> onQueue(std::function<T()> work);

    /// Takes the entry over. With `writes`, its write is added there for the caller to hand
    /// over with the rest of a batch (never for a run's end, which may read the file back).
    std::optional<RuleLoggerCompletedExecution>
    recordOnQueue(RuleLoggerEntry& entry, const RuleLogWriteTime& time,
                  std::vector<RuleLogPersistenceWriter::Write>* writes = nullptr);
    RuleLogPersistenceSnapshot prepareForReadingOnQueue();
    /// Reads go up to the snapshot's size from now on.
    void adoptReadingView(const RuleLogPersistenceSnapshot& snapshot);
    void prepareDirectoryIfNeeded();
    /// The run's entries from the file, after the writer wrote everything handed to it; none
    /// when they cannot be read.
    std::optional<std::vector<RuleLoggerStoredEntry>> readBack(const QUuid& run);

    Configuration m_configuration;
    Clock& m_clock;
    NotificationHub& m_notifications;
    RecordedEntrySink* m_analytics;
    RecordedEntrySink* m_errorReporter;
    RuleLogPersistenceWriter m_writer;
    RuleExecutionTracker<RuleLoggerStoredEntry> m_tracker;
    // The reading view: reads go up to `m_currentFileSize`.
    bool m_didPrepareDirectory = false;
    std::optional<QString> m_filePath;
    qint64 m_currentFileSize = 0;
    /// Main thread: the holds open and what they hold.
    int m_holds = 0;
    std::vector<HeldEntry> m_held;
    /// Where awaiting coroutines resume (the main thread).
    QObject m_context;
    /// Last, so that it is destroyed first: its destructor runs what is still queued.
    SerialQueue m_queue;
};

} // namespace mivo
