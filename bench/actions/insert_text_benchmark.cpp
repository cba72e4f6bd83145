// How fast the insert-text action types into another program through XTest, and whether the
// main loop stays free while it does. Run under a display with a window manager:
//   xvfb-run -a -s "-screen 0 1600x1000x24" sh -c 'openbox & sleep 1;
//   build/release/bench/actions/action_benchmarks'

#include "actions/input/text_input_actions.h"
#include "model/configurations/rule_text_composition.h"
#include "platform/linux/xtest_input_injector.h"
#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_workspace.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <optional>

namespace mivo {
namespace {

/// The typing target's next line that satisfies `wanted`, waiting at most `limitMs`.
bool awaitLine(QProcess& target, const std::function<bool(const QString&)>& wanted, int limitMs) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < limitMs) {
        while (target.canReadLine()) {
            if (wanted(QString::fromUtf8(target.readLine()).chopped(1))) {
                return true;
            }
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return false;
}

QString asciiText(int length) {
    const QString alphabet =
        QStringLiteral("abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789.,;-");
    QString text;
    for (int index = 0; index < length; ++index) {
        text.append(alphabet[index % alphabet.size()]);
    }
    return text;
}

/// Half ASCII, then half CJK from 50 distinct characters.
QString halfCjkText(int length) {
    QString text = asciiText(length / 2);
    for (int index = 0; text.size() < length; ++index) {
        text.append(QChar(char16_t(0x4e00 + (index * 7) % 50)));
    }
    return text;
}

void typeInto(benchmark::State& state, const QString& text) {
    QProcess target;
    target.start(QStringLiteral(MIVO_TYPING_TARGET), {});
    if (!awaitLine(
            target, [](const QString& line) { return line == u"ready"; }, 10000)) {
        state.SkipWithError("the typing target got no focus (no display or window manager?)");
        return;
    }
    SimulatedClock clock;
    RuleComponentCatalog catalog{{}, clock};
    SimulatedWorkspace workspace{clock};
    XTestInputInjector injector;
    InsertTextActionHandler insert{InsertTextActionHandler::insertTextByTyping(injector, workspace)};
    RuleActionContext context{.catalog = catalog};
    context.configuration = RuleTypedConfiguration{
        {{QStringLiteral("content"),
          RuleTextComposition{{{RuleTextFragmentSource::customText, text, std::nullopt}}}.componentValue()}}};

    // The longest time between two turns of the main loop while the action runs.
    qint64 longestGapMs = 0;
    QElapsedTimer sinceTurn;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { longestGapMs = std::max(longestGapMs, sinceTurn.restart()); });

    for (auto _ : state) {
        QElapsedTimer elapsed;
        elapsed.start();
        sinceTurn.start();
        ticker.start(1);
        bool done = false;
        bool failed = false;
        auto run = [&]() -> QCoro::Task<void> {
            try {
                co_await insert.execute(context);
            } catch (...) {
                failed = true;
            }
            done = true;
        };
        QCoro::Task<void> running = run();
        while (!done) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        const qint64 actionMs = elapsed.elapsed();
        ticker.stop();
        qsizetype arrivedLength = 0;
        const bool arrived = awaitLine(
            target,
            [&](const QString& line) {
                if (line.startsWith(u"text ")) {
                    arrivedLength = line.size() - 5;
                }
                return line == QStringLiteral("text ") + text;
            },
            120000);
        state.counters["arrived_characters"] = double(arrivedLength);
        state.counters["action_ms"] = double(actionMs);
        state.counters["arrived_ms"] = double(elapsed.elapsed());
        state.counters["longest_main_loop_gap_ms"] = double(longestGapMs);
        if (failed || !arrived) {
            state.SkipWithError(failed ? "the insert failed" : "the text did not arrive whole");
        }
    }
    target.write("close\n");
    target.waitForFinished(5000);
}

void BM_InsertAscii1000(benchmark::State& state) { typeInto(state, asciiText(1000)); }
void BM_InsertHalfCjk1000(benchmark::State& state) { typeInto(state, halfCjkText(1000)); }

BENCHMARK(BM_InsertAscii1000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertHalfCjk1000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace mivo
