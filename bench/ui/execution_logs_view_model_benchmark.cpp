// The log window's model on a 50 MB log through the application's logger: from `reload` to
// the first page applied (one read of the newest 160 entries, grouped into runs), and one
// `loadOlder` (the next 160 entries merged into the runs shown).

#include "engine/logging/rule_logger.h"
#include "platform/linux/system_clock.h"
#include "platform/notification_hub.h"
#include "ui/logs/execution_log_reader.h"
#include "ui/logs/execution_logs_view_model.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace mivo {
namespace {

const QUuid kRule = QUuid::fromString(QStringLiteral("{22222222-2222-2222-2222-222222222222}"));

/// 50 MB of runs of twelve entries each, as an earlier start of the application left them.
struct LargeLog {
    QTemporaryDir folder;
    LargeLog() {
        QDir().mkpath(folder.filePath("Logs"));
        QFile file(folder.filePath("Logs/logs.jsonl"));
        file.open(QIODevice::WriteOnly);
        const QDateTime start(QDate(2025, 3, 14), QTime(9, 0), Qt::UTC);
        qint64 size = 0;
        for (qint64 run = 0; size < 50'000'000; ++run) {
            const QUuid id = QUuid::createUuid();
            QByteArray lines;
            for (qint64 step = 1; step <= 12; ++step) {
                RuleLoggerEntry made;
                made.timestamp = start.addSecs(run).addMSecs(step * 7);
                made.executionID = id;
                made.type =
                    step == 1 ? RuleLoggerEventType::executionStarted : RuleLoggerEventType::actionFinished;
                made.rule = RuleLoggerRuleReference{kRule, QStringLiteral("Open the project notes")};
                RuleLoggerItem item;
                item.key = QStringLiteral("action.control.delay");
                item.title = QStringLiteral("Delay");
                item.details = {{QStringLiteral("duration"), RuleLoggerLoggedValue::number(1.5)}};
                made.item = item;
                lines += RuleLoggerStoredEntry::make(made, step).jsonLine() + '\n';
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

void spinUntil(const std::function<bool()>& done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

struct Reading {
    SystemClock clock;
    NotificationHub hub;
    RuleLogger logger;
    RuleLoggerExecutionLogReader reader{logger};

    Reading()
        : logger(configuration(), clock, hub) {}
    static RuleLoggerConfiguration configuration() {
        RuleLoggerConfiguration made;
        made.directory = largeLog().folder.filePath("Logs");
        return made;
    }
};

void BM_ReloadToFirstPageOf50MB(benchmark::State& state) {
    Reading reading;
    for (auto _ : state) {
        ExecutionLogsViewModel model(ExecutionLogScope::all(), reading.reader, reading.clock, reading.hub);
        model.reload();
        spinUntil([&] { return model.didLoadInitialPage(); });
        benchmark::DoNotOptimize(model.executions().size());
        state.PauseTiming();
        model.stop();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReloadToFirstPageOf50MB)->Unit(benchmark::kMillisecond);

void BM_LoadOlderIn50MB(benchmark::State& state) {
    Reading reading;
    ExecutionLogsViewModel model(ExecutionLogScope::all(), reading.reader, reading.clock, reading.hub);
    model.reload();
    spinUntil([&] { return model.didLoadInitialPage(); });
    for (auto _ : state) {
        bool done = false;
        auto loading = [](ExecutionLogsViewModel& m, bool& finished) -> QCoro::Task<void> {
            QCoro::Task<void> older = m.loadOlder();
            co_await older;
            finished = true;
        }(model, done);
        spinUntil([&] { return done; });
        benchmark::DoNotOptimize(model.executions().size());
    }
    state.counters["runs_shown"] = double(model.executions().size());
}
BENCHMARK(BM_LoadOlderIn50MB)->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace
} // namespace mivo

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
