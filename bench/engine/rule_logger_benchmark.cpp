// The rule logger on a real file in a temporary folder: recording typical entries back to back
// (the time per `record`, and the time until all are on disk), and reading pages of a 50 MB
// log: the newest page, and a query that matches nothing and so walks the whole file.

#include "bench_event_loop.h"
#include "engine/logging/rule_logger.h"
#include "platform/linux/system_clock.h"
#include "platform/notification_hub.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace mivo {
namespace {

using bench::runToEnd;

const QUuid kRule = QUuid::fromString(QStringLiteral("{22222222-2222-2222-2222-222222222222}"));
const QUuid kNode = QUuid::fromString(QStringLiteral("{44444444-4444-4444-4444-444444444444}"));
const QUuid kInstance = QUuid::fromString(QStringLiteral("{33333333-3333-3333-3333-333333333333}"));

/// The entries of one typical run: its start, its trigger, four actions that start, change
/// status and finish, and its end: fourteen entries.
std::vector<RuleLoggerEntry> typicalRun(const QUuid& run, const QDateTime& at) {
    std::vector<RuleLoggerEntry> entries;
    const auto add = [&](RuleLoggerEventType type) {
        RuleLoggerEntry made;
        made.timestamp = at.addMSecs(qint64(entries.size()) * 7);
        made.executionID = run;
        made.type = type;
        made.rule =
            RuleLoggerRuleReference{kRule, QStringLiteral("Open the project notes and arrange windows")};
        RuleLoggerItem item;
        item.kind = RuleLoggerItemKind::action;
        item.nodeID = kNode;
        item.nodeTitle = QStringLiteral("Wait a little");
        item.instanceID = kInstance;
        item.key = QStringLiteral("action.control.delay");
        item.title = QStringLiteral("Delay");
        item.index = 1;
        item.details = {{QStringLiteral("duration"), RuleLoggerLoggedValue::number(1.5)},
                        {QStringLiteral("unit"), RuleLoggerLoggedValue::string(QStringLiteral("seconds"))}};
        made.item = item;
        entries.push_back(made);
    };
    add(RuleLoggerEventType::executionStarted);
    add(RuleLoggerEventType::triggerReceived);
    for (int action = 0; action < 4; ++action) {
        add(RuleLoggerEventType::actionStarted);
        add(RuleLoggerEventType::itemStatusChanged);
        add(RuleLoggerEventType::actionFinished);
    }
    add(RuleLoggerEventType::executionFinished);
    return entries;
}

RuleLoggerConfiguration configurationIn(const QTemporaryDir& folder) {
    RuleLoggerConfiguration configuration;
    configuration.directory = folder.filePath("Logs");
    return configuration;
}

QCoro::Task<qint64> recordRuns(RuleLogger& logger, qint64 entryCount) {
    const QDateTime start = QDateTime::currentDateTimeUtc();
    qint64 recorded = 0;
    for (qint64 n = 0; recorded < entryCount; ++n) {
        for (RuleLoggerEntry& made : typicalRun(QUuid::createUuid(), start.addSecs(n))) {
            QCoro::Task<std::optional<RuleLoggerCompletedExecution>> one = logger.record(std::move(made));
            co_await one;
            ++recorded;
        }
    }
    co_return recorded;
}

void BM_RecordTypicalEntries(benchmark::State& state) {
    SystemClock clock;
    NotificationHub hub;
    for (auto _ : state) {
        QTemporaryDir folder;
        RuleLogger logger(configurationIn(folder), clock, hub);
        QElapsedTimer timer;
        timer.start();
        const qint64 recorded = runToEnd(recordRuns(logger, 100'000));
        const double recordSeconds = double(timer.nsecsElapsed()) / 1e9;
        runToEnd(logger.prepareForReading());
        const double onDiskSeconds = double(timer.nsecsElapsed()) / 1e9;
        state.counters["entries"] = double(recorded);
        state.counters["us_per_record"] = recordSeconds * 1e6 / double(recorded);
        state.counters["s_until_all_on_disk"] = onDiskSeconds;
        QCoreApplication::processEvents(); // the notifications still queued
    }
}
BENCHMARK(BM_RecordTypicalEntries)->Unit(benchmark::kMillisecond)->Iterations(1);

/// A log of 50 MB written as an earlier start of the application left it.
struct LargeLog {
    QTemporaryDir folder;
    LargeLog() {
        QDir().mkpath(folder.filePath("Logs"));
        QFile file(folder.filePath("Logs/logs.jsonl"));
        file.open(QIODevice::WriteOnly);
        qint64 size = 0;
        const QDateTime start = QDateTime(QDate(2025, 3, 14), QTime(9, 0), Qt::UTC);
        for (qint64 n = 0; size < 50'000'000; ++n) {
            QByteArray lines;
            qint64 step = 0;
            for (const RuleLoggerEntry& made : typicalRun(QUuid::createUuid(), start.addSecs(n))) {
                lines += RuleLoggerStoredEntry::make(made, ++step).jsonLine() + '\n';
            }
            file.write(lines);
            size += lines.size();
        }
    }
};

LargeLog& largeLog() {
    static LargeLog log;
    return log;
}

void BM_NewestPageOf50MB(benchmark::State& state) {
    SystemClock clock;
    NotificationHub hub;
    RuleLogger logger(configurationIn(largeLog().folder), clock, hub);
    runToEnd(logger.prepareForReading());
    for (auto _ : state) {
        const RuleLoggerLogPage page = runToEnd(logger.readPage(160));
        benchmark::DoNotOptimize(page.entries.size());
    }
}
BENCHMARK(BM_NewestPageOf50MB)->Unit(benchmark::kMillisecond);

void BM_QueryMatchingNothingIn50MB(benchmark::State& state) {
    SystemClock clock;
    NotificationHub hub;
    RuleLogger logger(configurationIn(largeLog().folder), clock, hub);
    runToEnd(logger.prepareForReading());
    for (auto _ : state) {
        const RuleLoggerLogPage page =
            runToEnd(logger.readPage(160, std::nullopt, QStringLiteral("no rule has this title")));
        benchmark::DoNotOptimize(page.entries.size());
    }
}
BENCHMARK(BM_QueryMatchingNothingIn50MB)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace mivo

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
