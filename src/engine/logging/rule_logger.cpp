#include "engine/logging/rule_logger.h"

#include "engine/logging/queue_call.h"
#include "engine/records/rule_logger_notifications.h"
#include "engine/records/rule_logger_timestamp_formatter.h"
#include "platform/clock.h"
#include "platform/notification_hub.h"
#include "storage/file_operations.h"
#include "storage/storage_file_error.h"

#include <QFile>
#include <QLoggingCategory>
#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcRuleLogger, "mivo.engine.logging")

namespace mivo {

namespace {

bool hasStart(const std::vector<RuleLoggerStoredEntry>& entries) {
    return std::any_of(entries.begin(), entries.end(), [](const RuleLoggerStoredEntry& entry) {
        return entry.execution.type == RuleLoggerEventType::executionStarted;
    });
}

/// The time of the first "execution_started" entry, when its text reads back.
std::optional<QDateTime> startOf(const std::vector<RuleLoggerStoredEntry>& entries) {
    for (const RuleLoggerStoredEntry& entry : entries) {
        if (entry.execution.type == RuleLoggerEventType::executionStarted) {
            return RuleLoggerTimestampFormatter::shared().parse(entry.timestamp);
        }
    }
    return std::nullopt;
}

} // namespace

RuleLogger::RuleLogger(Configuration configuration, Clock& clock, NotificationHub& notifications,
                       RecordedEntrySink* analytics, RecordedEntrySink* errorReporter)
    : m_configuration(std::move(configuration))
    , m_clock(clock)
    , m_notifications(notifications)
    , m_analytics(analytics)
    , m_errorReporter(errorReporter)
    , m_writer(m_configuration, notifications)
    , m_tracker(m_configuration.maximumInMemoryEntriesPerExecution, m_configuration.maximumTrackedExecutions)
    , m_queue(QStringLiteral("app.mivo.rule-logger")) {}

RuleLogger::~RuleLogger() { releaseHeldEntries(); }

RuleLogger::Hold::Hold(RuleLogger& logger)
    : m_logger(logger) {
    ++m_logger.m_holds;
}

RuleLogger::Hold::~Hold() {
    if (--m_logger.m_holds == 0) {
        m_logger.releaseHeldEntries();
    }
}

void RuleLogger::releaseHeldEntries() {
    if (m_held.empty()) {
        return;
    }
    m_queue.async([this, held = std::exchange(m_held, {})]() mutable {
        // One hand-over to the writer for the batch: its thread wakes once, not per entry.
        std::vector<RuleLogPersistenceWriter::Write> writes;
        writes.reserve(held.size());
        for (HeldEntry& each : held) {
            if (std::optional<RuleLoggerEntry> entry =
                    each.entry ? std::move(each.entry) : builtEntry(each.build)) {
                recordOnQueue(*entry, each.time, &writes);
            }
        }
        m_writer.enqueue(std::move(writes));
    });
}

std::optional<RuleLoggerEntry> RuleLogger::builtEntry(const EntryBuilder& build) {
    try {
        return build();
    } catch (const std::exception& error) {
        // Logging never fails a run.
        qCWarning(lcRuleLogger) << "A log entry could not be built:" << error.what();
        return std::nullopt;
    }
}

template <typename T> QCoro::Task<T> RuleLogger::onQueue(std::function<T()> work) {
    // What waits on the main thread goes first: the queue keeps the order from there.
    releaseHeldEntries();
    QueueCall<T> call(m_queue, m_context, std::move(work));
    co_return co_await call;
}

void RuleLogger::recordLater(EntryBuilder build) {
    const RuleLogWriteTime time{m_clock.now(), m_clock.continuousNow()};
    if (m_holds > 0) {
        m_held.push_back({std::nullopt, std::move(build), time});
        return;
    }
    m_queue.async([this, build = std::move(build), time] {
        if (std::optional<RuleLoggerEntry> entry = builtEntry(build)) {
            recordOnQueue(*entry, time);
        }
    });
}

QCoro::Task<std::optional<RuleLoggerCompletedExecution>> RuleLogger::record(RuleLoggerEntry entry) {
    const RuleLogWriteTime time{m_clock.now(), m_clock.continuousNow()};
    if (entry.type != RuleLoggerEventType::executionFinished) {
        if (m_holds > 0) {
            m_held.push_back({std::move(entry), {}, time});
            co_return std::nullopt;
        }
        // Nothing comes back for this entry, so the caller need not wait for the hop: the
        // queue keeps the order, and every later operation of the logger runs after it.
        m_queue.async([this, entry = std::move(entry), time]() mutable { recordOnQueue(entry, time); });
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<RuleLoggerCompletedExecution>> recorded =
        onQueue<std::optional<RuleLoggerCompletedExecution>>(
            [this, &entry, &time] { return recordOnQueue(entry, time); });
    co_return co_await recorded;
}

QCoro::Task<RuleLogPersistenceSnapshot> RuleLogger::prepareForReading() {
    QCoro::Task<RuleLogPersistenceSnapshot> prepared =
        onQueue<RuleLogPersistenceSnapshot>([this] { return prepareForReadingOnQueue(); });
    co_return co_await prepared;
}

QCoro::Task<RuleLogExportSource> RuleLogger::prepareForExport() {
    QCoro::Task<RuleLogExportSource> prepared = onQueue<RuleLogExportSource>([this] {
        RuleLogReadSnapshot read = m_writer.snapshotForReading();
        adoptReadingView(read.snapshot);
        return RuleLogExportSource{std::move(read), m_configuration.filePath()};
    });
    co_return co_await prepared;
}

QCoro::Task<std::optional<RuleLoggerLogWriteFailure>> RuleLogger::fetchLastWriteFailure() {
    QCoro::Task<std::optional<RuleLoggerLogWriteFailure>> fetched =
        onQueue<std::optional<RuleLoggerLogWriteFailure>>(
            [this] { return m_writer.snapshot().loggingHealth.lastWriteFailure; });
    co_return co_await fetched;
}

QCoro::Task<RuleLoggerLogPage> RuleLogger::readPage(qint64 limit, std::optional<RuleLoggerLogCursor> cursor,
                                                    std::optional<QString> query,
                                                    std::optional<QUuid> executionID) {
    QCoro::Task<RuleLoggerLogPage> read = onQueue<RuleLoggerLogPage>([&] {
        prepareDirectoryIfNeeded();
        if (!m_filePath) {
            return RuleLoggerLogPage{
                {}, std::nullopt, RuleLoggerLogCursor{quint64(m_currentFileSize)}, std::nullopt};
        }
        return readRuleLogPage(*m_filePath, m_currentFileSize, limit, cursor, query, executionID);
    });
    co_return co_await read;
}

QCoro::Task<RuleLoggerLogPage> RuleLogger::readLatestPage(std::optional<RuleLoggerLogCursor> cursor,
                                                          qint64 limit, std::optional<QString> query) {
    QCoro::Task<RuleLoggerLogPage> read = onQueue<RuleLoggerLogPage>([&] {
        prepareDirectoryIfNeeded();
        if (!m_filePath) {
            return RuleLoggerLogPage{
                {}, std::nullopt, RuleLoggerLogCursor{quint64(m_currentFileSize)}, std::nullopt};
        }
        return readLatestRuleLogPage(*m_filePath, m_currentFileSize, cursor, limit, query);
    });
    co_return co_await read;
}

QCoro::Task<std::vector<RuleLoggerStoredEntry>> RuleLogger::readExecutionEntries(QUuid executionID) {
    QCoro::Task<std::vector<RuleLoggerStoredEntry>> read = onQueue<std::vector<RuleLoggerStoredEntry>>([&] {
        prepareDirectoryIfNeeded();
        if (!m_filePath) {
            return std::vector<RuleLoggerStoredEntry>();
        }
        return readRuleLogExecutionEntries(*m_filePath, m_currentFileSize, executionID);
    });
    co_return co_await read;
}

RuleLogPersistenceSnapshot RuleLogger::prepareForReadingOnQueue() {
    RuleLogPersistenceSnapshot snapshot = m_writer.snapshot();
    adoptReadingView(snapshot);
    return snapshot;
}

void RuleLogger::adoptReadingView(const RuleLogPersistenceSnapshot& snapshot) {
    m_filePath = m_configuration.filePath();
    m_currentFileSize = snapshot.currentFileSize;
    m_didPrepareDirectory = true;
}

void RuleLogger::prepareDirectoryIfNeeded() {
    if (m_didPrepareDirectory) {
        return;
    }
    createFolders(m_configuration.directory);
    const QString path = m_configuration.filePath();
    const QByteArray name = QFile::encodeName(path);
    // Creating the file is only a courtesy to later readers; whether it worked shows when
    // the file is read.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
    }
    struct stat status;
    m_filePath = path;
    m_currentFileSize = ::stat(name.constData(), &status) == 0 ? qint64(status.st_size) : 0;
    m_didPrepareDirectory = true;
}

std::optional<std::vector<RuleLoggerStoredEntry>> RuleLogger::readBack(const QUuid& run) {
    prepareForReadingOnQueue();
    try {
        return readRuleLogExecutionEntries(*m_filePath, m_currentFileSize, run);
    } catch (const StorageFileError&) {
        return std::nullopt; // the record is then built from what memory holds
    }
}

std::optional<RuleLoggerCompletedExecution>
RuleLogger::recordOnQueue(RuleLoggerEntry& entry, const RuleLogWriteTime& time,
                          std::vector<RuleLogPersistenceWriter::Write>* writes) {
    const QUuid run = entry.executionID;
    const bool finishing = entry.type == RuleLoggerEventType::executionFinished;
    if (finishing && writes) {
        // A read back below must find every earlier entry written.
        m_writer.enqueue(std::exchange(*writes, {}));
        writes = nullptr;
    }

    // A run that ends untracked: what the file holds of it gives its steps and its start.
    std::optional<std::vector<RuleLoggerStoredEntry>> readBackEntries;
    if (finishing && !m_tracker.isTracked(run)) {
        readBackEntries = readBack(run);
        if (readBackEntries && !hasStart(*readBackEntries)) {
            readBackEntries.reset();
        }
    }

    if (!m_tracker.isTracked(run) && entry.type == RuleLoggerEventType::executionStarted) {
        m_tracker.startTracking(run, entry.timestamp, time.wall);
    }
    qint64 greatestStepInFile = 0;
    if (readBackEntries) {
        for (const RuleLoggerStoredEntry& stored : *readBackEntries) {
            greatestStepInFile = std::max(greatestStepInFile, stored.execution.step);
        }
    }
    std::optional<std::optional<QString>> triggerKey;
    if (entry.type == RuleLoggerEventType::triggerReceived) {
        triggerKey = entry.item ? std::optional<QString>(entry.item->key) : std::nullopt;
    }
    const qint64 step = m_tracker.countEntry(run, time.wall, triggerKey, greatestStepInFile);

    const QDateTime timestamp = entry.timestamp;
    // One entry, read by the writer and by the observers of the notification alike.
    const auto shared =
        std::make_shared<RuleLoggerStoredEntry>(RuleLoggerStoredEntry::make(std::move(entry), step));
    const RuleLoggerStoredEntry& stored = *shared;
    m_tracker.hold(run, stored);
    const auto* state = m_tracker.state(run);
    const std::optional<QString> originatingKey = state ? state->originatingComponentKey : std::nullopt;

    m_notifications.post(kRuleLoggerDidRecordEntry, ruleLoggerEntryPayload(shared));
    if (writes) {
        writes->emplace_back(shared, time);
    } else {
        m_writer.enqueue(shared, time);
    }
    if (m_analytics) {
        m_analytics->entryRecorded(stored, originatingKey);
    }
    if (m_errorReporter) {
        m_errorReporter->entryRecorded(stored, originatingKey);
    }
    if (!finishing) {
        return std::nullopt;
    }

    auto ended = m_tracker.finish(run);
    RuleLoggerCompletedExecution completed;
    completed.ruleID = stored.rule.id;
    completed.executionID = run;
    completed.completedAt = timestamp;
    completed.result = stored.result;
    completed.persistenceStatus = RuleLoggerPersistenceStatus::complete;
    if (ended) {
        completed.entries = std::move(ended->entries);
        completed.startedAt = ended->startedAt;
        if (qint64(completed.entries.size()) < ended->nextStep) {
            // Entries were dropped at the cap (or before an eviction): the file has them all.
            std::optional<std::vector<RuleLoggerStoredEntry>> all = readBack(run);
            if (all && !all->empty()) {
                completed.startedAt = startOf(*all).value_or(completed.startedAt);
                completed.entries = std::move(*all);
            }
        }
    } else if (readBackEntries) {
        completed.startedAt = startOf(*readBackEntries).value_or(timestamp);
        completed.entries = std::move(*readBackEntries);
        completed.entries.push_back(stored);
    } else {
        completed.startedAt = timestamp;
        completed.entries.push_back(stored);
    }
    return completed;
}

} // namespace mivo
