// The log window's model on a 50 MB log through the application's logger: from `reload` to
// the first page applied (one read of the newest 160 entries, grouped into runs), and one
// `loadOlder` (the next 160 entries merged into the runs shown).
//
// BM_ReloadToFirstCardsOf50MB: the whole log view offscreen in a 900 × 700 window, from being
// shown (which reloads) until the cards of the first page near the visible area are made and
// laid out; reports the median in milliseconds and the cards laid out.

#include "engine/logging/rule_logger.h"
#include "engine/status/rule_execution_status_store.h"
#include "platform/linux/system_clock.h"
#include "platform/notification_hub.h"
#include "platform/sim/simulated_clipboard.h"
#include "ui/logs/execution_log_card.h"
#include "ui/logs/execution_log_reader.h"
#include "ui/logs/execution_logs_view.h"
#include "ui/logs/execution_logs_view_model.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QScrollArea>
#include <QTemporaryDir>
#include <algorithm>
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

/// The cards that have their place in the list and reach into the visible area.
int cardsLaidOutInView(const ExecutionLogsView& view) {
    const QWidget* viewport = view.scrollArea()->viewport();
    int count = 0;
    for (const ExecutionLogCard* card : view.cards()) {
        const QRect placed(card->mapTo(viewport, QPoint(0, 0)), card->size());
        if (card->isVisible() && card->width() > 0 && card->height() > 0 &&
            placed.intersects(viewport->rect())) {
            ++count;
        }
    }
    return count;
}

void BM_ReloadToFirstCardsOf50MB(benchmark::State& state) {
    Reading reading;
    SimulatedClipboard clipboard;
    RuleExecutionStatusStore statusStore;
    RuleLoggerExecutionLogExporter exporter(reading.logger);
    std::vector<double> samples;
    int laidOut = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<ExecutionLogsView>(
            ExecutionLogScope::all(),
            ExecutionLogsViewServices{
                reading.reader, reading.clock, reading.hub, clipboard, statusStore, exporter, nullptr, {}});
        view->resize(900, 700);
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        view->show();
        spinUntil([&] {
            if (view->cards().isEmpty()) {
                return false;
            }
            // The cards' own layout pass, which the event loop would run next.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            return cardsLaidOutInView(*view) > 0;
        });
        samples.push_back(double(timer.nsecsElapsed()) / 1e6);
        state.PauseTiming();
        laidOut = cardsLaidOutInView(*view);
        view->hide();
        view.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    if (laidOut == 0) {
        state.SkipWithError("no card was laid out");
        return;
    }
    std::sort(samples.begin(), samples.end());
    state.counters["median_ms"] = samples[samples.size() / 2];
    state.counters["cards_laid_out"] = laidOut;
}
BENCHMARK(BM_ReloadToFirstCardsOf50MB)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace
} // namespace mivo
