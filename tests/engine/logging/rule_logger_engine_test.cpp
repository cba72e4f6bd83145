#include "engine/logging/rule_logger.h"
#include "platform/notification_hub.h"
#include "platform/sim/simulated_clock.h"
#include "support/task_helpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace mivo {
namespace {

using test::runTask;
using namespace std::chrono_literals;

const QUuid kRule = QUuid::fromString(QStringLiteral("{22222222-2222-2222-2222-222222222222}"));
const QString kDidRecordEntry = QStringLiteral("Mivo.RuleLogger.didRecordEntry");
const QString kDidAppendEntry = QStringLiteral("Mivo.RuleLogger.didAppendEntry");
const QString kDidFailToPersistEntry = QStringLiteral("Mivo.RuleLogger.didFailToPersistEntry");

QUuid runID(int n) {
    return QUuid(quint32(n), 0x1111, 0x4111, 0x81, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11);
}

QDateTime at(int second) {
    return QDateTime(QDate(2025, 3, 14), QTime(9, 26, 53, 589), Qt::UTC).addSecs(second);
}

RuleLoggerEntry entry(const QUuid& run, RuleLoggerEventType type, int second = 0,
                      QString title = QStringLiteral("Morning setup")) {
    RuleLoggerEntry made;
    made.timestamp = at(second);
    made.executionID = run;
    made.type = type;
    made.rule = RuleLoggerRuleReference{kRule, std::move(title)};
    return made;
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::vector<qint64> stepsOf(const std::vector<RuleLoggerStoredEntry>& entries) {
    std::vector<qint64> steps;
    for (const RuleLoggerStoredEntry& stored : entries) {
        steps.push_back(stored.execution.step);
    }
    return steps;
}

std::vector<QString> titlesOf(const std::vector<RuleLoggerStoredEntry>& entries) {
    std::vector<QString> titles;
    for (const RuleLoggerStoredEntry& stored : entries) {
        titles.push_back(stored.rule.title);
    }
    return titles;
}

class RuleLoggerTest : public ::testing::Test {
protected:
    QString logPath() const { return m_root.filePath("Logs/logs.jsonl"); }
    std::unique_ptr<RuleLogger> makeLogger(qint64 maximumTrackedExecutions = 256) {
        RuleLoggerConfiguration configuration;
        configuration.directory = m_root.filePath("Logs");
        configuration.maximumTrackedExecutions = maximumTrackedExecutions;
        return std::make_unique<RuleLogger>(configuration, m_clock, m_hub);
    }
    /// Lines as an earlier start of the application left them, one per title.
    void seedLog(const std::vector<QString>& titles) {
        QDir().mkpath(m_root.filePath("Logs"));
        QFile file(logPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
        qint64 step = 0;
        for (const QString& title : titles) {
            file.write(RuleLoggerStoredEntry::make(
                           entry(runID(1), RuleLoggerEventType::actionStarted, 0, title), ++step)
                           .jsonLine() +
                       '\n');
        }
    }
    std::optional<RuleLoggerCompletedExecution> record(RuleLogger& logger, RuleLoggerEntry made) {
        return runTask(logger.record(std::move(made)), 30s);
    }
    /// Records every name posted, in order.
    void watchNotifications() {
        for (const QString& name : {kDidRecordEntry, kDidAppendEntry, kDidFailToPersistEntry}) {
            m_hub.observe(name, &m_hub, [this, name](const QVariantMap&) { m_posted.append(name); });
        }
    }
    void waitForNotifications(qsizetype count) {
        EXPECT_TRUE(test::detail::spinUntil([&] { return m_posted.size() >= count; }, 5000ms));
    }

    QTemporaryDir m_root;
    SimulatedClock m_clock;
    NotificationHub m_hub;
    QStringList m_posted;
};

TEST_F(RuleLoggerTest, RecordNumbersARunsStepsAndAnnouncesEachEntryBeforeItsWrite) {
    watchNotifications();
    auto logger = makeLogger();
    const QUuid run = runID(1);
    EXPECT_FALSE(record(*logger, entry(run, RuleLoggerEventType::executionStarted, 0)));
    EXPECT_FALSE(record(*logger, entry(run, RuleLoggerEventType::triggerReceived, 1)));
    EXPECT_FALSE(record(*logger, entry(run, RuleLoggerEventType::actionStarted, 2)));
    const std::optional<RuleLoggerCompletedExecution> completed =
        record(*logger, entry(run, RuleLoggerEventType::executionFinished, 3));
    ASSERT_TRUE(completed);
    EXPECT_EQ(stepsOf(completed->entries), (std::vector<qint64>{1, 2, 3, 4}));
    EXPECT_EQ(completed->entries.back().execution.type, RuleLoggerEventType::executionFinished);
    EXPECT_EQ(completed->executionID, run);
    EXPECT_EQ(completed->ruleID, kRule);
    EXPECT_EQ(completed->startedAt, at(0));
    EXPECT_EQ(completed->completedAt, at(3));
    EXPECT_EQ(completed->persistenceStatus, RuleLoggerPersistenceStatus::complete);

    const RuleLogPersistenceSnapshot snapshot = runTask(logger->prepareForReading());
    EXPECT_EQ(snapshot.loggingHealth.successfulWriteCount, 4);
    EXPECT_EQ(snapshot.loggingHealth.lastSuccessfulWriteAt, at(3)) << "the last entry's own time";
    EXPECT_EQ(snapshot.currentFileSize, readAll(logPath()).size());
    EXPECT_EQ(readAll(logPath()).count('\n'), 4);
    waitForNotifications(8);
    // At every point, no more writes than announcements.
    qsizetype announced = 0;
    for (const QString& name : m_posted) {
        announced += name == kDidRecordEntry ? 1 : -1;
        EXPECT_GE(announced, 0) << m_posted.join(' ').toStdString();
    }
}

TEST_F(RuleLoggerTest, AnEntryThatCannotBeEncodedIsAFailedWriteThatLaterWritesDoNotClear) {
    watchNotifications();
    auto logger = makeLogger();
    RuleLoggerEntry broken = entry(runID(1), RuleLoggerEventType::actionStarted);
    RuleLoggerItem item;
    item.key = QStringLiteral("action.control.delay");
    item.details = {{QStringLiteral("seconds"), RuleLoggerLoggedValue::number(std::nan(""))}};
    broken.item = item;
    testing::internal::CaptureStdout();
    record(*logger, broken);
    RuleLogPersistenceSnapshot snapshot = runTask(logger->prepareForReading());
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("[RuleLogger] Failed to write log entry: ", 0),
              0u);
    EXPECT_EQ(snapshot.loggingHealth.writeFailureCount, 1);
    EXPECT_EQ(snapshot.currentFileSize, 0);
    EXPECT_TRUE(readAll(logPath()).isEmpty());

    record(*logger, entry(runID(1), RuleLoggerEventType::actionStarted));
    snapshot = runTask(logger->prepareForReading());
    EXPECT_EQ(snapshot.loggingHealth.successfulWriteCount, 1);
    const std::optional<RuleLoggerLogWriteFailure> failure = runTask(logger->fetchLastWriteFailure());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->executionID, runID(1));
    EXPECT_EQ(failure->eventType, RuleLoggerEventType::actionStarted);
    EXPECT_EQ(failure->error.details.at(QStringLiteral("operation")),
              RuleLoggerLoggedValue::string(QStringLiteral("persistLogEntry")));
    waitForNotifications(4);
    EXPECT_EQ(m_posted,
              (QStringList{kDidRecordEntry, kDidFailToPersistEntry, kDidRecordEntry, kDidAppendEntry}));
}

TEST_F(RuleLoggerTest, ARunBeyondTheInMemoryCapIsReadBackFromTheFile) {
    auto logger = makeLogger();
    const auto recordRun = [&](const QUuid& run, bool removeFileBeforeTheEnd) {
        record(*logger, entry(run, RuleLoggerEventType::executionStarted, 5));
        for (int i = 0; i < 4098; ++i) {
            record(*logger, entry(run, RuleLoggerEventType::actionStarted, 6));
        }
        if (removeFileBeforeTheEnd) {
            // Four thousand writes queued ahead: a sanitized build on a loaded machine needs a while.
            runTask(logger->prepareForReading(), 30s);
            QFile::remove(logPath());
        }
        return record(*logger, entry(run, RuleLoggerEventType::executionFinished, 9));
    };
    const std::optional<RuleLoggerCompletedExecution> whole = recordRun(runID(1), false);
    ASSERT_TRUE(whole);
    ASSERT_EQ(whole->entries.size(), 4100u);
    EXPECT_EQ(whole->entries.front().execution.step, 1);
    EXPECT_EQ(whole->entries.back().execution.step, 4100);
    EXPECT_EQ(whole->startedAt, at(5));

    const std::optional<RuleLoggerCompletedExecution> unreadable = recordRun(runID(2), true);
    ASSERT_TRUE(unreadable);
    ASSERT_EQ(unreadable->entries.size(), 4096u);
    EXPECT_EQ(unreadable->entries.back().execution.step, 4096);
}

TEST_F(RuleLoggerTest, UntrackedRunsAndEvictedRunsKeepTheirNumbering) {
    auto logger = makeLogger(3);
    // A run never started: its entries are numbered on but held nowhere; its end stands alone.
    record(*logger, entry(runID(9), RuleLoggerEventType::triggerSubscriptionEstablished, 1));
    const std::optional<RuleLoggerCompletedExecution> alone =
        record(*logger, entry(runID(9), RuleLoggerEventType::executionFinished, 2));
    ASSERT_TRUE(alone);
    EXPECT_EQ(stepsOf(alone->entries), (std::vector<qint64>{2}));
    EXPECT_EQ(alone->startedAt, alone->completedAt);

    for (int n = 1; n <= 3; ++n) {
        record(*logger, entry(runID(n), RuleLoggerEventType::executionStarted, n));
        m_clock.advance(1s);
    }
    record(*logger,
           entry(runID(1), RuleLoggerEventType::actionStarted)); // run 2 is now the least recently active
    m_clock.advance(1s);
    record(*logger, entry(runID(4), RuleLoggerEventType::executionStarted)); // evicts run 2
    record(*logger, entry(runID(2), RuleLoggerEventType::actionStarted));
    const std::optional<RuleLoggerCompletedExecution> evicted =
        record(*logger, entry(runID(2), RuleLoggerEventType::executionFinished));
    ASSERT_TRUE(evicted);
    // Read back from the file, the run is whole and its steps unique.
    EXPECT_EQ(stepsOf(evicted->entries), (std::vector<qint64>{1, 2, 3}));
    const std::optional<RuleLoggerCompletedExecution> tracked =
        record(*logger, entry(runID(1), RuleLoggerEventType::executionFinished));
    EXPECT_EQ(stepsOf(tracked->entries), (std::vector<qint64>{1, 2, 3}));
}

std::vector<RuleLoggerEventType> typesOf(const std::vector<RuleLoggerStoredEntry>& entries) {
    std::vector<RuleLoggerEventType> types;
    for (const RuleLoggerStoredEntry& stored : entries) {
        types.push_back(stored.execution.type);
    }
    return types;
}

TEST_F(RuleLoggerTest, EntriesRecordedLaterAreBuiltOnTheLoggersThreadAfterTheLastHoldClosesInTheirPlace) {
    auto logger = makeLogger();
    const QUuid run = runID(1);
    std::atomic<int> builds = 0;
    std::atomic<int> buildsOnTheMainThread = 0;
    QThread* const mainThread = QThread::currentThread();
    const auto later = [&](RuleLoggerEventType type, int second) {
        logger->recordLater([&builds, &buildsOnTheMainThread, mainThread, run, type, second] {
            ++builds;
            buildsOnTheMainThread += QThread::currentThread() == mainThread ? 1 : 0;
            return entry(run, type, second);
        });
    };
    // Outside a hold the entry is handed over at once.
    later(RuleLoggerEventType::executionStarted, 0);
    runTask(logger->prepareForReading());
    EXPECT_EQ(builds, 1);
    {
        const RuleLogger::Hold hold(*logger);
        later(RuleLoggerEventType::triggerReceived, 1);
        EXPECT_FALSE(record(*logger, entry(run, RuleLoggerEventType::itemStatusChanged, 2)));
        {
            const RuleLogger::Hold inner(*logger);
            later(RuleLoggerEventType::actionStarted, 3);
        }
        EXPECT_EQ(builds, 1);
    }
    runTask(logger->prepareForReading());
    EXPECT_EQ(builds, 3);
    EXPECT_EQ(buildsOnTheMainThread, 0);
    const std::optional<RuleLoggerCompletedExecution> completed =
        record(*logger, entry(run, RuleLoggerEventType::executionFinished, 4));
    ASSERT_TRUE(completed);
    EXPECT_EQ(typesOf(completed->entries),
              (std::vector<RuleLoggerEventType>{
                  RuleLoggerEventType::executionStarted, RuleLoggerEventType::triggerReceived,
                  RuleLoggerEventType::itemStatusChanged, RuleLoggerEventType::actionStarted,
                  RuleLoggerEventType::executionFinished}));
    EXPECT_EQ(stepsOf(completed->entries), (std::vector<qint64>{1, 2, 3, 4, 5}));
    runTask(logger->prepareForReading());
    EXPECT_EQ(runTask(logger->readExecutionEntries(run)).size(), 5u);
}

TEST_F(RuleLoggerTest, ARunThatEndsWhileAHoldIsOpenKeepsEveryEntryOnce) {
    auto logger = makeLogger();
    const QUuid run = runID(1);
    std::optional<RuleLoggerCompletedExecution> completed;
    {
        const RuleLogger::Hold hold(*logger);
        record(*logger, entry(run, RuleLoggerEventType::executionStarted, 0));
        logger->recordLater([run] { return entry(run, RuleLoggerEventType::triggerReceived, 1); });
        logger->recordLater([run] { return entry(run, RuleLoggerEventType::actionStarted, 2); });
        completed = record(*logger, entry(run, RuleLoggerEventType::executionFinished, 3));
    }
    ASSERT_TRUE(completed);
    EXPECT_EQ(typesOf(completed->entries),
              (std::vector<RuleLoggerEventType>{
                  RuleLoggerEventType::executionStarted, RuleLoggerEventType::triggerReceived,
                  RuleLoggerEventType::actionStarted, RuleLoggerEventType::executionFinished}));
    EXPECT_EQ(completed->startedAt, at(0));
    runTask(logger->prepareForReading());
    EXPECT_EQ(stepsOf(runTask(logger->readExecutionEntries(run))), (std::vector<qint64>{1, 2, 3, 4}));
}

TEST_F(RuleLoggerTest, PagesWalkBackwardsThroughTheLogOfAnEarlierStart) {
    std::vector<QString> titles;
    for (int n = 1; n <= 500; ++n) {
        titles.push_back(QStringLiteral("Rule %1").arg(n));
    }
    seedLog(titles);
    auto logger = makeLogger();
    // Nothing new was written: the earlier start's entries are readable all the same.
    runTask(logger->prepareForReading());
    std::vector<std::size_t> pageSizes;
    std::optional<RuleLoggerLogCursor> cursor;
    RuleLoggerLogPage first;
    do {
        const RuleLoggerLogPage page = runTask(logger->readPage(160, cursor));
        if (!cursor) {
            first = page;
        }
        pageSizes.push_back(page.entries.size());
        cursor = page.nextCursor;
        if (pageSizes.size() == 4) {
            EXPECT_EQ(page.entries.front().rule.title, QStringLiteral("Rule 1"));
            EXPECT_EQ(page.entries.back().rule.title, QStringLiteral("Rule 20"));
        }
    } while (cursor);
    EXPECT_EQ(pageSizes, (std::vector<std::size_t>{160, 160, 160, 20}));
    EXPECT_EQ(first.entries.front().rule.title, QStringLiteral("Rule 341"));
    EXPECT_EQ(first.entries.back().rule.title, QStringLiteral("Rule 500"));
    EXPECT_EQ(first.endCursor.offset, quint64(readAll(logPath()).size()));
    EXPECT_FALSE(first.nextIncrementalCursor);
}

TEST_F(RuleLoggerTest, LongLinesAndLinesOnChunkBoundariesComeBackWhole) {
    const QString longTitle(200'000, QLatin1Char('L'));
    seedLog({QStringLiteral("before"), longTitle, QStringLiteral("after")});
    const QByteArray seeded = readAll(logPath());
    const qint64 afterStart = seeded.lastIndexOf('\n', seeded.size() - 2) + 1;
    // A last line that, with its line feed, is exactly one chunk long.
    const qint64 boundaryStart = readAll(logPath()).size();
    const qint64 bare =
        RuleLoggerStoredEntry::make(entry(runID(1), RuleLoggerEventType::actionStarted, 0, QString()), 1)
            .jsonLine()
            .size();
    const QString boundaryTitle(int(65'535 - bare), QLatin1Char('B'));
    seedLog({boundaryTitle});
    ASSERT_EQ(readAll(logPath()).size() - boundaryStart, 65'536);

    auto logger = makeLogger();
    runTask(logger->prepareForReading());
    const RuleLoggerLogPage backward = runTask(logger->readPage(2));
    EXPECT_EQ(titlesOf(backward.entries), (std::vector<QString>{QStringLiteral("after"), boundaryTitle}));
    EXPECT_EQ(backward.nextCursor, RuleLoggerLogCursor{quint64(afterStart)});
    const RuleLoggerLogPage older = runTask(logger->readPage(1, backward.nextCursor));
    EXPECT_EQ(titlesOf(older.entries), (std::vector<QString>{longTitle}));
    const RuleLoggerLogPage forward = runTask(logger->readLatestPage(std::nullopt, 10));
    EXPECT_EQ(titlesOf(forward.entries), (std::vector<QString>{QStringLiteral("before"), longTitle,
                                                               QStringLiteral("after"), boundaryTitle}));
}

TEST_F(RuleLoggerTest, QueriesMatchTitlesAndIdsIgnoringCaseAndSurroundingSpace) {
    seedLog({QStringLiteral("Good Morning"), QStringLiteral("Evening"), QStringLiteral("A/B \"quoted\"")});
    auto logger = makeLogger();
    runTask(logger->prepareForReading());
    struct Case {
        QString query;
        std::vector<QString> titles;
    };
    const std::vector<Case> cases{
        {QStringLiteral("  morning "), {QStringLiteral("Good Morning")}},
        {QStringLiteral("   "),
         {QStringLiteral("Good Morning"), QStringLiteral("Evening"), QStringLiteral("A/B \"quoted\"")}},
        {QStringLiteral("a/b \"QUOTED\""), {QStringLiteral("A/B \"quoted\"")}},
        {runID(1).toString(QUuid::WithoutBraces).mid(2, 12).toLower(),
         {QStringLiteral("Good Morning"), QStringLiteral("Evening"), QStringLiteral("A/B \"quoted\"")}},
        {QStringLiteral("night"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        EXPECT_EQ(titlesOf(runTask(logger->readPage(160, std::nullopt, c.query)).entries), c.titles);
    }
}

TEST_F(RuleLoggerTest, TheLatestPageReadsOnFromTheEndCursor) {
    auto logger = makeLogger();
    record(*logger, entry(runID(1), RuleLoggerEventType::actionStarted));
    runTask(logger->prepareForReading());
    const RuleLoggerLogPage first = runTask(logger->readPage(160));
    EXPECT_TRUE(runTask(logger->readLatestPage(first.endCursor, 10)).entries.empty());

    for (const char* title : {"one", "two", "three"}) {
        record(*logger, entry(runID(1), RuleLoggerEventType::actionStarted, 0, QString::fromLatin1(title)));
    }
    runTask(logger->prepareForReading());
    const RuleLoggerLogPage two = runTask(logger->readLatestPage(first.endCursor, 2));
    EXPECT_EQ(titlesOf(two.entries), (std::vector<QString>{QStringLiteral("one"), QStringLiteral("two")}));
    ASSERT_TRUE(two.nextIncrementalCursor);
    const RuleLoggerLogPage rest = runTask(logger->readLatestPage(two.nextIncrementalCursor, 2));
    EXPECT_EQ(titlesOf(rest.entries), (std::vector<QString>{QStringLiteral("three")}));
    EXPECT_FALSE(rest.nextIncrementalCursor);
}

} // namespace
} // namespace mivo
