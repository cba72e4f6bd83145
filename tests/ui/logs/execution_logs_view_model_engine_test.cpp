#include "engine/logging/rule_log_reader.h"
#include "engine/logging/rule_logger.h"
#include "engine/records/rule_logger_timestamp_formatter.h"
#include "platform/async_event.h"
#include "platform/notification_hub.h"
#include "platform/sim/simulated_clock.h"
#include "support/task_helpers.h"
#include "ui/logs/execution_log_reader.h"
#include "ui/logs/execution_logs_view_model.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;
using test::runTask;

const QString kDidAppendEntry = QStringLiteral("Mivo.RuleLogger.didAppendEntry");
const QString kDidFailToPersistEntry = QStringLiteral("Mivo.RuleLogger.didFailToPersistEntry");

QUuid runID(int n) {
    return QUuid(quint32(n), 0x1111, 0x4111, 0x81, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11);
}

/// Run n starts n seconds after nine, one entry per run unless a test adds more.
RuleLoggerStoredEntry entry(int run, qint64 step = 1) {
    static const RuleLoggerTimestampFormatter formatter{QTimeZone::utc()};
    RuleLoggerStoredEntry made;
    made.timestamp = formatter.format(QDateTime(QDate(2025, 3, 14), QTime(9, 0), Qt::UTC).addSecs(run));
    made.execution.id = runID(run);
    made.execution.step = step;
    made.execution.type = RuleLoggerEventType::actionStarted;
    made.execution.scope = QStringLiteral("execution");
    made.rule = RuleLoggerRuleReference{runID(1000), QStringLiteral("Rule %1").arg(run)};
    return made;
}

/// The log read as the logger reads it, from a file the test writes; counts the reads and can
/// hold page reads until the test lets them go.
class FixtureLogReader final : public ExecutionLogReader {
public:
    explicit FixtureLogReader(QString path)
        : m_path(std::move(path)) {}

    QCoro::Task<RuleLogPersistenceSnapshot> prepareForReading() override {
        m_readableSize = QFileInfo(m_path).size();
        co_return RuleLogPersistenceSnapshot{m_readableSize, {}};
    }
    QCoro::Task<RuleLoggerLogPage> readPage(qint64 limit, std::optional<RuleLoggerLogCursor> before,
                                            std::optional<QString> query) override {
        ++pageReads;
        const qint64 size = m_readableSize;
        co_await waitIfHeld();
        if (failsReads) {
            throw std::runtime_error("the log cannot be read");
        }
        co_return readRuleLogPage(m_path, size, limit, before, query, std::nullopt);
    }
    QCoro::Task<RuleLoggerLogPage> readLatestPage(std::optional<RuleLoggerLogCursor> after, qint64 limit,
                                                  std::optional<QString> query) override {
        ++latestReads;
        const qint64 size = m_readableSize;
        co_await waitIfHeld();
        if (failsReads) {
            throw std::runtime_error("the log cannot be read");
        }
        co_return readLatestRuleLogPage(m_path, size, after, limit, query);
    }
    QCoro::Task<std::optional<RuleLoggerLogWriteFailure>> lastWriteFailure() override {
        co_return writeFailure;
    }

    void hold() { m_gate = AsyncEvent(); }
    void release() {
        AsyncEvent gate = std::move(*m_gate);
        m_gate.reset();
        gate.set();
    }

    int pageReads = 0;
    int latestReads = 0;
    bool failsReads = false;
    std::optional<RuleLoggerLogWriteFailure> writeFailure;

private:
    QCoro::Task<void> waitIfHeld() {
        if (m_gate) {
            AsyncEvent gate = *m_gate;
            co_await gate.wait();
        }
    }

    QString m_path;
    qint64 m_readableSize = 0;
    std::optional<AsyncEvent> m_gate;
};

class ExecutionLogsViewModelTest : public ::testing::Test {
protected:
    ExecutionLogsViewModelTest()
        : m_reader(m_dir.filePath("logs.jsonl")) {}

    void append(const std::vector<RuleLoggerStoredEntry>& entries) {
        QFile file(m_dir.filePath("logs.jsonl"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
        for (const RuleLoggerStoredEntry& made : entries) {
            file.write(made.jsonLine() + '\n');
        }
    }
    /// Runs first..last, one entry each.
    void appendRuns(int first, int last) {
        std::vector<RuleLoggerStoredEntry> entries;
        for (int run = first; run <= last; ++run) {
            entries.push_back(entry(run));
        }
        append(entries);
    }
    std::unique_ptr<ExecutionLogsViewModel> makeModel(ExecutionLogScope scope = ExecutionLogScope::all()) {
        return std::make_unique<ExecutionLogsViewModel>(scope, m_reader, m_clock, m_hub);
    }
    void announceAppend(int times = 1) {
        for (int i = 0; i < times; ++i) {
            m_hub.post(kDidAppendEntry);
        }
    }
    static qsizetype entryCount(const ExecutionLogsViewModel& model) {
        qsizetype count = 0;
        for (const RuleExecutionLog& run : model.executions()) {
            count += run.entries.size();
        }
        return count;
    }
    static bool lists(const ExecutionLogsViewModel& model, int run) {
        return std::any_of(model.executions().cbegin(), model.executions().cend(),
                           [&](const RuleExecutionLog& shown) { return shown.id == runID(run); });
    }

    QTemporaryDir m_dir;
    SimulatedClock m_clock;
    NotificationHub m_hub;
    FixtureLogReader m_reader;
};

TEST_F(ExecutionLogsViewModelTest, FirstPageHoldsTheNewest160EntriesNewestRunFirst) {
    appendRuns(1, 200);
    auto model = makeModel();
    model->reload();
    ASSERT_TRUE(model->didLoadInitialPage());
    EXPECT_FALSE(model->isLoading());
    ASSERT_EQ(model->executions().size(), 160);
    EXPECT_EQ(model->executions().first().id, runID(200));
    EXPECT_EQ(model->executions().last().id, runID(41));
    EXPECT_TRUE(model->hasMore());
    EXPECT_TRUE(model->isFollowingLatest());

    runTask(model->loadOlder());
    EXPECT_EQ(model->executions().size(), 200);
    EXPECT_EQ(model->executions().last().id, runID(1));
    EXPECT_FALSE(model->hasMore());
    // Nothing older to read: no further read.
    runTask(model->loadOlder());
    EXPECT_EQ(m_reader.pageReads, 2);
}

TEST_F(ExecutionLogsViewModelTest, TenAppendsWithinTheDelayGiveOneRefreshPass) {
    appendRuns(1, 3);
    auto model = makeModel();
    model->reload();
    appendRuns(4, 5);
    announceAppend(10);
    m_clock.advance(99ms);
    EXPECT_EQ(m_reader.latestReads, 0);
    m_clock.advance(1ms);
    EXPECT_EQ(m_reader.latestReads, 1);
    EXPECT_TRUE(lists(*model, 5));
    m_clock.advance(1s);
    EXPECT_EQ(m_reader.latestReads, 1);

    // Appends while a pass reads bring exactly one more pass, at once.
    m_reader.hold();
    announceAppend();
    m_clock.advance(100ms);
    EXPECT_EQ(m_reader.latestReads, 2);
    appendRuns(6, 6);
    announceAppend(5);
    m_reader.release();
    EXPECT_EQ(m_reader.latestReads, 3);
    EXPECT_TRUE(lists(*model, 6));
    m_clock.advance(1s);
    EXPECT_EQ(m_reader.latestReads, 3);
}

TEST_F(ExecutionLogsViewModelTest, AnEntryAppendedBeforeTheFirstPageIsAppliedIsNotLost) {
    appendRuns(1, 2);
    auto model = makeModel();
    m_reader.hold();
    model->reload();
    EXPECT_TRUE(model->isLoading());
    appendRuns(3, 3);
    announceAppend();
    m_clock.advance(1s);
    EXPECT_EQ(m_reader.latestReads, 0);
    m_reader.release();
    EXPECT_TRUE(model->didLoadInitialPage());
    EXPECT_FALSE(lists(*model, 3));
    m_clock.advance(100ms);
    EXPECT_TRUE(lists(*model, 3));
}

TEST_F(ExecutionLogsViewModelTest, NewEntriesWhileNotFollowingRaiseTheFlagAndKeepIt) {
    appendRuns(1, 200);
    auto model = makeModel();
    model->reload();
    runTask(model->loadOlder());
    EXPECT_FALSE(model->isFollowingLatest());

    appendRuns(201, 201);
    announceAppend();
    m_clock.advance(100ms);
    EXPECT_TRUE(model->hasNewLogs());
    EXPECT_FALSE(lists(*model, 201));

    // A later pass that reads nothing new leaves the flag: run 201 still waits unmerged.
    announceAppend();
    m_clock.advance(100ms);
    EXPECT_EQ(m_reader.latestReads, 2);
    EXPECT_TRUE(model->hasNewLogs());

    runTask(model->loadNewer());
    EXPECT_TRUE(lists(*model, 201));
    EXPECT_FALSE(model->hasNewLogs());
    EXPECT_TRUE(model->isFollowingLatest());
}

TEST_F(ExecutionLogsViewModelTest, LoadNewerMergesInBatchesOf160UntilItCatchesUp) {
    appendRuns(1, 5);
    auto model = makeModel();
    model->reload();
    model->setFollowingLatest(false);
    appendRuns(6, 175);
    announceAppend();
    m_clock.advance(100ms);
    EXPECT_TRUE(model->hasNewLogs());
    EXPECT_EQ(entryCount(*model), 5);

    runTask(model->loadNewer());
    EXPECT_EQ(entryCount(*model), 165);
    EXPECT_TRUE(model->hasNewLogs());
    EXPECT_FALSE(model->isFollowingLatest());

    runTask(model->loadNewer());
    EXPECT_EQ(entryCount(*model), 175);
    EXPECT_FALSE(model->hasNewLogs());
    EXPECT_TRUE(model->isFollowingLatest());
    EXPECT_EQ(model->executions().first().id, runID(175));
}

TEST_F(ExecutionLogsViewModelTest, SearchQueryIsTrimmedAndASameQueryDoesNothing) {
    appendRuns(1, 20);
    auto model = makeModel();
    model->reload();
    EXPECT_EQ(m_reader.pageReads, 1);
    model->setSearchQuery(QStringLiteral("   \n"));
    EXPECT_EQ(m_reader.pageReads, 1);

    model->setSearchQuery(QStringLiteral(" Rule 7\n"));
    EXPECT_EQ(model->searchQuery(), QStringLiteral("Rule 7"));
    EXPECT_EQ(m_reader.pageReads, 2);
    ASSERT_EQ(model->executions().size(), 1);
    EXPECT_EQ(model->executions().first().id, runID(7));
    model->setSearchQuery(QStringLiteral("Rule 7"));
    EXPECT_EQ(m_reader.pageReads, 2);
}

TEST_F(ExecutionLogsViewModelTest, ScopeOfOneRunShowsThatRunAndTheSameScopeDoesNotReload) {
    appendRuns(1, 20);
    auto model = makeModel();
    model->reload();
    model->setScope(ExecutionLogScope::execution(runID(12)));
    EXPECT_EQ(model->searchQuery(), runID(12).toString(QUuid::WithoutBraces).toUpper());
    ASSERT_EQ(model->executions().size(), 1);
    EXPECT_EQ(model->executions().first().id, runID(12));
    model->setScope(ExecutionLogScope::execution(runID(12)));
    EXPECT_EQ(m_reader.pageReads, 2);
    model->setScope(ExecutionLogScope::all());
    EXPECT_EQ(model->executions().size(), 20);
}

TEST_F(ExecutionLogsViewModelTest, RunsAreOrderedByTheInstantOfTheirFirstEntry) {
    RuleLoggerStoredEntry early = entry(1);
    early.timestamp = QStringLiteral("2025-10-26 02:30:00.000 +02:00");
    RuleLoggerStoredEntry late = entry(2);
    late.timestamp = QStringLiteral("2025-10-26 02:10:00.000 +01:00");
    append({early, late});
    auto model = makeModel();
    model->reload();
    ASSERT_EQ(model->executions().size(), 2);
    EXPECT_EQ(model->executions().at(0).id, runID(2));
    EXPECT_EQ(model->executions().at(1).id, runID(1));
}

TEST_F(ExecutionLogsViewModelTest, StopAbandonsThePendingRefreshAndAFailedWriteIsReported) {
    appendRuns(1, 2);
    auto model = makeModel();
    model->reload();
    EXPECT_FALSE(model->lastPersistenceFailure());
    m_reader.writeFailure = RuleLoggerLogWriteFailure{};
    m_hub.post(kDidFailToPersistEntry);
    EXPECT_TRUE(model->lastPersistenceFailure());

    announceAppend();
    model->stop();
    m_clock.advance(1s);
    EXPECT_EQ(m_reader.latestReads, 0);
    // Stopped, the model no longer observes the logger.
    announceAppend();
    m_clock.advance(1s);
    EXPECT_EQ(m_reader.latestReads, 0);
    EXPECT_EQ(model->executions().size(), 2);
}

TEST_F(ExecutionLogsViewModelTest, FailedReadsKeepWhatIsShown) {
    appendRuns(1, 200);
    m_reader.failsReads = true;
    auto model = makeModel();
    model->reload();
    EXPECT_TRUE(model->didLoadInitialPage());
    EXPECT_FALSE(model->isLoading());
    EXPECT_TRUE(model->executions().isEmpty());
    EXPECT_FALSE(model->hasMore());

    m_reader.failsReads = false;
    model->setSearchQuery(QStringLiteral("Rule"));
    ASSERT_TRUE(model->hasMore());
    m_reader.failsReads = true;
    runTask(model->loadOlder());
    EXPECT_FALSE(model->hasMore());
    EXPECT_FALSE(model->isLoading());
    EXPECT_EQ(model->executions().size(), 160);
    runTask(model->loadNewer());
    EXPECT_FALSE(model->isLoading());
    EXPECT_EQ(model->executions().size(), 160);
}

TEST_F(ExecutionLogsViewModelTest, AModelDestroyedWhileReadingIsLeftAlone) {
    appendRuns(1, 2);
    auto model = makeModel();
    model->reload();
    m_reader.hold();
    announceAppend();
    m_clock.advance(100ms);
    EXPECT_EQ(m_reader.latestReads, 1);
    model.reset();
    m_reader.release();
    m_clock.advance(1s);
}

// The same model over the application's logger: entries it records reach the list.
TEST(ExecutionLogsViewModelOverLogger, FollowsWhatTheLoggerAppends) {
    QTemporaryDir dir;
    SimulatedClock clock;
    NotificationHub hub;
    RuleLoggerConfiguration configuration;
    configuration.directory = dir.filePath("Logs");
    RuleLogger logger(configuration, clock, hub);
    RuleLoggerExecutionLogReader reader(logger);
    const auto record = [&](int run) {
        RuleLoggerEntry made;
        made.timestamp = QDateTime(QDate(2025, 3, 14), QTime(9, 0), Qt::UTC).addSecs(run);
        made.executionID = runID(run);
        made.type = RuleLoggerEventType::actionStarted;
        made.rule = RuleLoggerRuleReference{runID(1000), QStringLiteral("Rule")};
        runTask(logger.record(made));
    };
    record(1);
    ExecutionLogsViewModel model(ExecutionLogScope::all(), reader, clock, hub);
    model.reload();
    ASSERT_TRUE(test::detail::spinUntil([&] { return model.didLoadInitialPage(); }, 5000ms));
    ASSERT_EQ(model.executions().size(), 1);

    int appended = 0;
    hub.observe(kDidAppendEntry, &hub, [&](const QVariantMap&) { ++appended; });
    record(2);
    ASSERT_TRUE(test::detail::spinUntil([&] { return appended == 1; }, 5000ms));
    clock.advance(100ms);
    ASSERT_TRUE(test::detail::spinUntil([&] { return model.executions().size() == 2; }, 5000ms));
    EXPECT_EQ(model.executions().first().id, runID(2));
}

} // namespace
} // namespace mivo
