// Hotkey latency on one X display (xvfb-run with openbox, under dbus-run-session; sxhkd
// installed): from an XTEST press of Super+F12 to the first stamp its command writes.
//
// Three tools hold Super+F12 in turn, in interleaved rounds (10 presses each per round, after
// 3 unmeasured ones, once the tool has answered a press and then had 1.5 s to settle: what an
// application does in its first second, such as fading its window in and building views it
// will need, is its start, not its hotkey latency): a bare key grab that writes the time itself (the floor);
// sxhkd (SXHKD_SHELL=/bin/sh) running `date +%s%N >> stamp`; and Mivo (the built release `mivo` in a
// throwaway home) with one hotkey rule whose Run Shell Script action runs the same command.
// Every press goes through one persistent XTEST connection and waits for its stamp; each is
// followed by the command run alone (`sh -c`), the cost of the command itself.
//
// With MIVO_BASELINE_BINARY naming another build of `mivo` (a build of an earlier commit, say), that
// build is a fourth tool in the same rounds, "baseline", on the same rules: old and new under the
// same load.
//
// Reported in microseconds: median and p95 per tool and for the command alone, and each
// tool's own overhead = median - floor median - command median.

#include "../app/mivo_home.h"
#include "hotkey_bench_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <ctime>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace mivo {
namespace {

constexpr int kRounds = 10;
constexpr int kPressesPerRound = 10;
constexpr int kWarmUpPresses = 3;
constexpr unsigned long kSettleMilliseconds = 1500;
const QString kCommand = QStringLiteral("date +%s%N >> \"$STAMP\"");

qint64 wallNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

/// The last stamp written after `size` bytes; none when nothing came within `timeoutMs`.
std::optional<qint64> awaitStamp(const QString& path, qint64 size, int timeoutMs = 5000) {
    const QByteArray name = QFile::encodeName(path);
    QElapsedTimer waited;
    waited.start();
    struct stat info {};
    while (waited.elapsed() < timeoutMs) {
        if (::stat(name.constData(), &info) == 0 && info.st_size > size) {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            file.seek(size);
            const QByteArray added = file.readAll();
            if (added.endsWith('\n')) {
                return added.trimmed().split('\n').constFirst().toLongLong();
            }
        }
        QThread::usleep(50);
    }
    return std::nullopt;
}

using bench::fileSize;

/// The rules file of Mivo's home: one rule running the command, under a Super+F12 hotkey or,
/// with `shellTrigger`, under a shell-script trigger (`ruleID` is then the rule's id).
QByteArray mivoRules(bool shellTrigger = false, QUuid* ruleID = nullptr) {
    return bench::stampRuleFile(
        kCommand,
        shellTrigger ? std::nullopt
                     : std::optional(QStringLiteral("keycode:111;modifiers:command;display:F12")),
        ruleID);
}

/// One tool that holds Super+F12 while it runs.
struct Tool {
    QString name;
    QString program;
    QStringList arguments;
    QProcessEnvironment environment;
    std::vector<qint64> latencies;
    /// Starts that answered no press and were tried again.
    int restarts = 0;
};

double percentile(std::vector<qint64> values, double fraction) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * double(values.size() - 1) + 0.5);
    return double(values[index]) / 1000.0;
}

void BM_HotkeyLatency(benchmark::State& state) {
    bench::SuperKeyPresser keyboard(bench::kF12Keysym);
    if (!keyboard.isUsable()) {
        state.SkipWithError("no X display with Super and F12");
        return;
    }
    QTemporaryDir folder;
    const QString stamp = QDir(folder.path()).filePath(QStringLiteral("stamp"));
    QFile(stamp).open(QIODevice::WriteOnly);
    QProcessEnvironment base = QProcessEnvironment::systemEnvironment();
    base.insert(QStringLiteral("STAMP"), stamp);
    base.remove(QStringLiteral("MIVO_PLATFORM"));

    // Mivo's throwaway home.
    bench::MivoHome home(mivoRules());
    QProcessEnvironment mivoEnvironment = home.environment;
    mivoEnvironment.insert(QStringLiteral("STAMP"), stamp);
    const QDir root(folder.path());

    const QString sxhkdConfig = root.filePath(QStringLiteral("sxhkdrc"));
    QFile config(sxhkdConfig);
    config.open(QIODevice::WriteOnly);
    config.write("super + F12\n\t" + kCommand.toUtf8() + "\n");
    config.close();
    QProcessEnvironment sxhkdEnvironment = base;
    sxhkdEnvironment.insert(QStringLiteral("SXHKD_SHELL"), QStringLiteral("/bin/sh"));

    std::vector<Tool> tools{
        {QStringLiteral("floor"), QStringLiteral(GRAB_LISTENER), {stamp}, base, {}},
        {QStringLiteral("sxhkd"),
         QStringLiteral("sxhkd"),
         {QStringLiteral("-c"), sxhkdConfig},
         sxhkdEnvironment,
         {}},
        {QStringLiteral("mivo"), QStringLiteral(MIVO_BINARY), {}, mivoEnvironment, {}},
    };
    // Another build of Mivo to compare with, in the same rounds (its rules in the same home).
    const QString baseline = qEnvironmentVariable("MIVO_BASELINE_BINARY");
    if (!baseline.isEmpty()) {
        tools.push_back({QStringLiteral("baseline"), baseline, {}, mivoEnvironment, {}});
    }
    std::vector<qint64> alone;

    const auto measurePress = [&]() -> std::optional<qint64> {
        const qint64 size = fileSize(stamp);
        const qint64 start = wallNanoseconds();
        keyboard.press();
        const std::optional<qint64> written = awaitStamp(stamp, size);
        return written ? std::optional(*written - start) : std::nullopt;
    };
    const auto measureAlone = [&]() -> std::optional<qint64> {
        const qint64 size = fileSize(stamp);
        QProcess shell;
        shell.setProcessEnvironment(base);
        const qint64 start = wallNanoseconds();
        shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), kCommand});
        const std::optional<qint64> written = awaitStamp(stamp, size);
        shell.waitForFinished();
        return written ? std::optional(*written - start) : std::nullopt;
    };

    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            for (Tool& tool : tools) {
                QProcess process;
                process.setProcessEnvironment(tool.environment);
                // What a tool says goes to its own file, to read when it fails.
                process.setProcessChannelMode(QProcess::MergedChannels);
                process.setStandardOutputFile(root.filePath(tool.name + QStringLiteral(".log")));
                process.start(tool.program, tool.arguments);
                // Mivo takes the grab while it arms its rules; it is ready once it says so.
                const QString log = root.filePath(tool.name + QStringLiteral(".log"));
                const auto armed = [&] {
                    QFile file(log);
                    return (tool.name != QStringLiteral("mivo") && tool.name != QStringLiteral("baseline")) ||
                           (file.open(QIODevice::ReadOnly) && file.readAll().contains("Armed 1 rules"));
                };
                const auto waitUntilArmed = [&] {
                    for (int attempt = 0; attempt < 2000 && !armed(); ++attempt) {
                        QThread::msleep(5);
                    }
                    return armed();
                };
                // A tool is ready once a press gets its stamp. (Probing with a grab of our own
                // would race the tool's grab and make it fail.)
                const auto waitUntilAnswering = [&] {
                    for (int attempt = 0; attempt < 100; ++attempt) {
                        const qint64 size = fileSize(stamp);
                        keyboard.press();
                        if (awaitStamp(stamp, size, 300)) {
                            QThread::msleep(200); // a late stamp of an earlier attempt
                            return true;
                        }
                    }
                    return false;
                };
                if (!process.waitForStarted(10000) || !waitUntilArmed() || !waitUntilAnswering()) {
                    folder.setAutoRemove(false);
                    state.SkipWithError(qPrintable(tool.name +
                                                   QStringLiteral(" did not take Super+F12 in round ") +
                                                   QString::number(round) + QStringLiteral("; see ") + log));
                    bench::stopProcess(process);
                    return;
                }
                QThread::msleep(kSettleMilliseconds);
                for (int press = 0; press < kWarmUpPresses + kPressesPerRound; ++press) {
                    const std::optional<qint64> latency = measurePress();
                    if (!latency) {
                        folder.setAutoRemove(false);
                        home.folder.setAutoRemove(false);
                        state.SkipWithError(qPrintable(tool.name + QStringLiteral(" wrote no stamp; see ") +
                                                       root.filePath(tool.name + QStringLiteral(".log")) +
                                                       QStringLiteral(" and Mivo's home ") +
                                                       home.folder.path()));
                        bench::stopProcess(process);
                        return;
                    }
                    if (press >= kWarmUpPresses) {
                        tool.latencies.push_back(*latency);
                        if (const std::optional<qint64> command = measureAlone()) {
                            alone.push_back(*command);
                        }
                    }
                }
                bench::stopProcess(process);
                if (!keyboard.waitUntilHeld(false)) {
                    folder.setAutoRemove(false);
                    state.SkipWithError(qPrintable(QStringLiteral("Super+F12 is still held after ") +
                                                   tool.name + QStringLiteral(" ended; see ") + log));
                    return;
                }
            }
        }
    }
    const double floor = percentile(tools[0].latencies, 0.5);
    const double command = percentile(alone, 0.5);
    state.counters["command_median_us"] = command;
    state.counters["command_p95_us"] = percentile(alone, 0.95);
    for (const Tool& tool : tools) {
        const std::string name = tool.name.toStdString();
        const double median = percentile(tool.latencies, 0.5);
        state.counters[name + "_median_us"] = median;
        state.counters[name + "_p95_us"] = percentile(tool.latencies, 0.95);
        if (&tool != &tools[0]) {
            state.counters[name + "_overhead_us"] = median - floor - command;
        }
    }
}
BENCHMARK(BM_HotkeyLatency)->Iterations(1)->Unit(benchmark::kMillisecond);

/// Whether Mivo's log in `path` holds "Armed 1 rules"; waits up to 10 s.
bool waitForArmedLog(const QString& path) {
    for (int attempt = 0; attempt < 2000; ++attempt) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains("Armed 1 rules")) {
            return true;
        }
        QThread::msleep(5);
    }
    return false;
}

/// From the spawn of `mivo trigger --kind shell <id>` to the first stamp of the rule's Run Shell
/// Script action, against a running Mivo (armed and settled), beside the same command run alone
/// (`sh -c`, spawned the same way) in the same rounds; with MIVO_BASELINE_BINARY, that build's
/// verb too, against the same running Mivo. Median and p95 in microseconds.
void BM_TriggerVerbToFirstStep(benchmark::State& state) {
    QTemporaryDir folder;
    const QString stamp = QDir(folder.path()).filePath(QStringLiteral("stamp"));
    QFile(stamp).open(QIODevice::WriteOnly);
    QUuid ruleID;
    bench::MivoHome home(mivoRules(true, &ruleID));
    QProcessEnvironment environment = home.environment;
    environment.insert(QStringLiteral("STAMP"), stamp);
    QProcess mivo;
    mivo.setProcessEnvironment(environment);
    mivo.setProcessChannelMode(QProcess::MergedChannels);
    const QString log = QDir(folder.path()).filePath(QStringLiteral("mivo.log"));
    mivo.setStandardOutputFile(log);
    mivo.start(QStringLiteral(MIVO_BINARY), {});
    if (!mivo.waitForStarted(10000) || !waitForArmedLog(log)) {
        folder.setAutoRemove(false);
        state.SkipWithError(qPrintable(QStringLiteral("Mivo did not arm its rule; see ") + log));
        bench::stopProcess(mivo);
        return;
    }
    struct Caller {
        std::string name;
        QString program;
        QStringList arguments;
        std::vector<qint64> latencies;
    };
    const QStringList verb{QStringLiteral("trigger"), QStringLiteral("--kind"), QStringLiteral("shell"),
                           ruleID.toString(QUuid::WithoutBraces)};
    std::vector<Caller> callers{{"command", QStringLiteral("/bin/sh"), {QStringLiteral("-c"), kCommand}, {}},
                                {"mivo", QStringLiteral(MIVO_BINARY), verb, {}}};
    const QString baseline = qEnvironmentVariable("MIVO_BASELINE_BINARY");
    if (!baseline.isEmpty()) {
        callers.push_back({"baseline", baseline, verb, {}});
    }
    // Past the first second of the start (the window, the tray), then a few calls unmeasured.
    QThread::msleep(kSettleMilliseconds);
    constexpr int kCalls = 60;
    for (auto _ : state) {
        for (int call = 0; call < kWarmUpPresses + kCalls; ++call) {
            for (Caller& caller : callers) {
                const qint64 size = fileSize(stamp);
                QProcess process;
                process.setProcessEnvironment(environment);
                const qint64 start = wallNanoseconds();
                process.start(caller.program, caller.arguments);
                const std::optional<qint64> written = awaitStamp(stamp, size);
                process.waitForFinished();
                if (!written || process.exitCode() != 0) {
                    folder.setAutoRemove(false);
                    state.SkipWithError(qPrintable(
                        QString::fromStdString(caller.name) + QStringLiteral(" wrote no stamp: ") +
                        QString::fromUtf8(process.readAllStandardError()) + QStringLiteral("; see ") + log));
                    bench::stopProcess(mivo);
                    return;
                }
                if (call >= kWarmUpPresses) {
                    caller.latencies.push_back(*written - start);
                }
            }
        }
    }
    bench::stopProcess(mivo);
    const double command = percentile(callers[0].latencies, 0.5);
    for (const Caller& caller : callers) {
        const double median = percentile(caller.latencies, 0.5);
        state.counters[caller.name + "_median_us"] = median;
        state.counters[caller.name + "_p95_us"] = percentile(caller.latencies, 0.95);
        if (&caller != &callers[0]) {
            state.counters[caller.name + "_over_command"] = median / command;
        }
    }
}
BENCHMARK(BM_TriggerVerbToFirstStep)->Iterations(1)->Unit(benchmark::kMillisecond);

/// From the spawn of a tool with one Super+F12 hotkey to the first stamp its command writes,
/// Super+F12 pressed every 5 ms from the spawn on: Mivo (one hotkey rule, its window, on the
/// real backends), sxhkd beside it in the same rounds, the bare grab in a program that loads
/// every shared library Mivo's program links ("loaded_floor", which writes its stamp itself: no
/// command), and with MIVO_BASELINE_BINARY that build of Mivo too. Median and p95 in
/// milliseconds over interleaved rounds.
void BM_SpawnToFirstHotkeyRun(benchmark::State& state) {
    bench::SuperKeyPresser keyboard(bench::kF12Keysym);
    if (!keyboard.isUsable()) {
        state.SkipWithError("no X display with Super and F12");
        return;
    }
    QTemporaryDir folder;
    const QDir root(folder.path());
    const QString stamp = root.filePath(QStringLiteral("stamp"));
    QFile(stamp).open(QIODevice::WriteOnly);
    bench::MivoHome home(mivoRules());
    QProcessEnvironment mivoEnvironment = home.environment;
    mivoEnvironment.insert(QStringLiteral("STAMP"), stamp);
    const QString sxhkdConfig = root.filePath(QStringLiteral("sxhkdrc"));
    QFile config(sxhkdConfig);
    config.open(QIODevice::WriteOnly);
    config.write("super + F12\n\t" + kCommand.toUtf8() + "\n");
    config.close();
    QProcessEnvironment sxhkdEnvironment = QProcessEnvironment::systemEnvironment();
    sxhkdEnvironment.insert(QStringLiteral("STAMP"), stamp);
    sxhkdEnvironment.insert(QStringLiteral("SXHKD_SHELL"), QStringLiteral("/bin/sh"));
    std::vector<Tool> tools{
        {QStringLiteral("sxhkd"),
         QStringLiteral("sxhkd"),
         {QStringLiteral("-c"), sxhkdConfig},
         sxhkdEnvironment,
         {}},
        {QStringLiteral("loaded_floor"),
         QStringLiteral(LOADED_GRAB_LISTENER),
         {stamp},
         QProcessEnvironment::systemEnvironment(),
         {}},
        {QStringLiteral("mivo"), QStringLiteral(MIVO_BINARY), {}, mivoEnvironment, {}},
    };
    const QString baseline = qEnvironmentVariable("MIVO_BASELINE_BINARY");
    if (!baseline.isEmpty()) {
        tools.push_back({QStringLiteral("baseline"), baseline, {}, mivoEnvironment, {}});
    }
    constexpr int kStarts = 12;
    // A press every 5 ms: the peers answer every start at that pace, and it bounds what the
    // figures can tell apart.
    constexpr int kPressIntervalMs = 5;
    constexpr int kStartPresses = 2000;
    constexpr int kStartAttempts = 3;
    for (auto _ : state) {
        for (int round = 0; round < kStarts; ++round) {
            for (Tool& tool : tools) {
                const QString log = root.filePath(tool.name + QStringLiteral(".log"));
                QProcess process;
                process.setProcessEnvironment(tool.environment);
                process.setProcessChannelMode(QProcess::MergedChannels);
                process.setStandardOutputFile(log);
                std::optional<qint64> written;
                qint64 start = 0;
                // sxhkd pressed every 2 ms during its start stops answering in about one start
                // of five, for good: a start that answered nothing within its bound is tried
                // again, and counted.
                for (int attempt = 0; attempt < kStartAttempts && !written; ++attempt) {
                    if (attempt > 0) {
                        bench::stopProcess(process);
                        keyboard.waitUntilHeld(false);
                        ++tool.restarts;
                    }
                    const qint64 size = fileSize(stamp);
                    start = wallNanoseconds();
                    process.start(tool.program, tool.arguments);
                    for (int press = 0; press < kStartPresses && !written; ++press) {
                        keyboard.press();
                        written = awaitStamp(stamp, size, kPressIntervalMs);
                    }
                }
                if (!written) {
                    folder.setAutoRemove(false);
                    state.SkipWithError(
                        qPrintable(tool.name + QStringLiteral(" wrote no stamp; see ") + log));
                    bench::stopProcess(process);
                    return;
                }
                // The first of those presses the tool ran.
                if (round > 0) {
                    tool.latencies.push_back(*written - start);
                }
                // A press still on its way runs the command once more: let it land first.
                QThread::msleep(300);
                bench::stopProcess(process);
                if (!keyboard.waitUntilHeld(false)) {
                    folder.setAutoRemove(false);
                    state.SkipWithError(qPrintable(QStringLiteral("Super+F12 is still held after ") +
                                                   tool.name + QStringLiteral(" ended; see ") + log));
                    return;
                }
            }
        }
    }
    const double reference = percentile(tools[0].latencies, 0.5);
    for (const Tool& tool : tools) {
        const std::string name = tool.name.toStdString();
        const double median = percentile(tool.latencies, 0.5) / 1000.0;
        state.counters[name + "_median_ms"] = median;
        state.counters[name + "_p95_ms"] = percentile(tool.latencies, 0.95) / 1000.0;
        state.counters[name + "_restarts"] = tool.restarts;
        if (&tool != &tools[0]) {
            state.counters[name + "_over_sxhkd"] = median * 1000.0 / reference;
        }
    }
}
BENCHMARK(BM_SpawnToFirstHotkeyRun)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace mivo
