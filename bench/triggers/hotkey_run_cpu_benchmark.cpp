// The CPU time one hotkey run costs Mivo, per thread, on one X display (xvfb-run with openbox,
// under dbus-run-session): the built release `mivo` on the real backends, its window open, in a
// throwaway home with one Super+F9 hotkey rule whose Run Shell Script action appends a line
// feed to a stamp file (`echo >> "$STAMP"`, a shell builtin: the child costs Mivo nothing but
// its start).
//
// BM_HotkeyRunCpuPerThread: once armed, answering and settled (3 s), two kinds of round, each
// through one persistent XTEST connection and each followed by 0.5 s for the last run to end and
// its entries to be written, then the same span again with no press (the idle reference):
// - "spaced" (the counters without a prefix): 60 presses 0.5 s apart, as a person presses: each
//   run starts on a quiet process, and the work the run leaves for later (repaints, the log
//   window's refresh) is done once per run, as it is in use;
// - "b2b": 100 presses back to back, the next sent once the stamp of the one before is written.
// A round whose stamps or log lines fall short of its presses fails the run; a press that writes
// no stamp within 5 s fails it at once, saying how many runs the log file says began (fewer than
// the presses: the press was lost before a run began). Each thread's CPU
// time is read from /proc/<pid>/task/<tid>/schedstat (nanoseconds on the CPU) before and after
// each span and summed by thread name; the process's own (utime + stime of /proc/<pid>/stat,
// clock ticks, also counting threads that ended) gives the total.
// sxhkd (SXHKD_SHELL=/bin/sh, the same command under super + F9) runs the same rounds as the
// peer of every repetition: the figure this VM's speed at that moment gives a bare hotkey tool.
// With MIVO_BASELINE_BINARY naming another build of `mivo`, that build runs the same rounds in
// turn, its process after Mivo's in each of 3 repetitions (HOTKEY_RUN_REPETITIONS): old and new under the
// same load.
//
// Reported per build, in ms of CPU per run (the median of the repetitions): `main`, `logger`
// (the rule logger's queue), `log_writer` (the log file's writer), `analytics` (the analytics
// and the error reporter's queues), `x` (Qt's X event reader and the desktop's X thread),
// `other` (threads without a name of their own, the hotkey grab's X connection among them, and
// the pools'), `threads` (the sum of the threads alive at the end, in ns: the precise figure),
// `total` (the whole process, also counting threads that ended, in clock ticks), each beside its idle
// reference of the same span
// (`..._idle`, divided by the same number of runs); `main_wakeups`, how often per run the main
// thread slept and was woken (its voluntary context switches: the main loop's turns); `b2b_main`,
// `b2b_threads` and `b2b_total` (with their idle references) for the back-to-back round. sxhkd has one
// thread: `sxhkd_threads`, `sxhkd_total` and their `b2b` pair.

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
#include <map>
#include <optional>
#include <unistd.h>
#include <vector>

namespace mivo {
namespace {

constexpr int kSpacedPresses = 60;
constexpr qint64 kSpacingMilliseconds = 500;
constexpr int kBackToBackPresses = 100;
constexpr int kRepetitions = 3;
constexpr unsigned long kTailMilliseconds = 500;
constexpr unsigned long kSettleMilliseconds = 3000;

using bench::fileSize;

/// One rule: Super+F9 runs `echo >> "$STAMP"`.
QByteArray stampRules() {
    return bench::stampRuleFile(QStringLiteral("echo >> \"$STAMP\""),
                                QStringLiteral("keycode:101;modifiers:command;display:F9"));
}

/// Whether the file grew past `size` within `timeoutMs`.
bool awaitGrowth(const QString& path, qint64 size, int timeoutMs) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < timeoutMs) {
        if (fileSize(path) > size) {
            return true;
        }
        QThread::usleep(50);
    }
    return false;
}

int lineCount(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
}

/// How many runs the log file says began: the lines of their trigger entries.
int triggerCount(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    int count = 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        count += line.contains("\"trigger_received\"") ? 1 : 0;
    }
    return count;
}

/// The group a thread's name (its `comm`, at most 15 bytes) belongs to.
std::string threadGroup(const QByteArray& name, bool isMain) {
    if (isMain) {
        return "main";
    }
    if (name.startsWith("app.mivo.rule-l")) {
        // The logger's queue and the writer's share the first 15 bytes; see `threadCpu`.
        return "logger";
    }
    if (name.startsWith("app.mivo.analyt") || name.startsWith("app.mivo.execut") ||
        name.startsWith("app.mivo.crash")) {
        return "analytics";
    }
    if (name.startsWith("QXcb") || name.contains("x11") || name.contains("X11") ||
        name.startsWith("mivo.x")) {
        return "x";
    }
    return "other";
}

/// Nanoseconds on the CPU by thread group, and the whole process's in ns (from clock ticks).
using Cpu = std::map<std::string, double>;

Cpu threadCpu(qint64 pid) {
    Cpu cpu;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    // Threads that share a name are told apart by their start (field 22 of stat): the rule
    // logger's queue starts before its writer's.
    std::vector<std::pair<qint64, qint64>> loggerThreads; // {start, ns}
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        QFile schedstat(tasks.filePath(tid + QStringLiteral("/schedstat")));
        QFile stat(tasks.filePath(tid + QStringLiteral("/stat")));
        if (!comm.open(QIODevice::ReadOnly) || !schedstat.open(QIODevice::ReadOnly) ||
            !stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray name = comm.readAll().trimmed();
        const qint64 ns = schedstat.readAll().split(' ').value(0).toLongLong();
        const std::string group = threadGroup(name, tid.toLongLong() == pid);
        if (group == "main") {
            // How often the main thread went to sleep and was woken: its main loop's turns.
            QFile status(tasks.filePath(tid + QStringLiteral("/status")));
            if (status.open(QIODevice::ReadOnly)) {
                for (const QByteArray& line : status.readAll().split('\n')) {
                    if (line.startsWith("voluntary_ctxt_switches:")) {
                        cpu["main_wakeups"] = line.mid(line.indexOf(':') + 1).trimmed().toDouble();
                    }
                }
            }
        }
        cpu["threads"] += double(ns);
        if (group == "logger") {
            const QByteArray text = stat.readAll();
            const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
            loggerThreads.emplace_back(fields.value(19).toLongLong(), ns);
        } else {
            cpu[group] += double(ns);
        }
    }
    std::sort(loggerThreads.begin(), loggerThreads.end());
    for (std::size_t index = 0; index < loggerThreads.size(); ++index) {
        cpu[index == 0 ? "logger" : "log_writer"] += double(loggerThreads[index].second);
    }
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        const double nsPerTick = 1e9 / double(sysconf(_SC_CLK_TCK));
        cpu["total"] = double(fields.value(11).toLongLong() + fields.value(12).toLongLong()) * nsPerTick;
    }
    return cpu;
}

void addDifference(Cpu& sum, const Cpu& before, const Cpu& after) {
    for (const auto& [group, ns] : after) {
        const auto earlier = before.find(group);
        sum[group] += ns - (earlier != before.end() ? earlier->second : 0.0);
    }
}

struct Build {
    std::string name;
    QString program;
    bool isMivo = true;
    std::vector<Cpu> spaced; // per repetition, ns over the round
    std::vector<Cpu> spacedIdle;
    std::vector<Cpu> backToBack;
    std::vector<Cpu> backToBackIdle;
};

/// Starts one build (or sxhkd), presses its rounds and adds its figures; the reason it failed,
/// if it did.
std::optional<QString> measure(Build& build, bench::SuperKeyPresser& keyboard, const QString& stamp) {
    bench::MivoHome home(stampRules());
    QProcessEnvironment environment = home.environment;
    environment.insert(QStringLiteral("STAMP"), stamp);
    const QString log = QDir(home.folder.path()).filePath(QStringLiteral("mivo.log"));
    const QString entries = QDir(home.folder.path()).filePath(QStringLiteral("data/Mivo/Logs/logs.jsonl"));
    QStringList arguments;
    if (!build.isMivo) {
        const QString config = QDir(home.folder.path()).filePath(QStringLiteral("sxhkdrc"));
        QFile file(config);
        file.open(QIODevice::WriteOnly);
        file.write("super + F9\n\techo >> \"$STAMP\"\n");
        file.close();
        environment.insert(QStringLiteral("SXHKD_SHELL"), QStringLiteral("/bin/sh"));
        arguments = {QStringLiteral("-c"), config};
    }
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardOutputFile(log);
    process.start(build.program, arguments);
    const auto failed = [&](const QString& why) {
        home.folder.setAutoRemove(false);
        bench::stopProcess(process);
        return std::optional(QString::fromStdString(build.name) + QStringLiteral(": ") + why +
                             QStringLiteral("; see ") + log);
    };
    const auto armed = [&] {
        if (!build.isMivo) {
            return keyboard.isHeldElsewhere();
        }
        QFile file(log);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("Armed 1 rules");
    };
    for (int attempt = 0; attempt < 2000 && !armed(); ++attempt) {
        QThread::msleep(5);
    }
    if (!process.waitForStarted(10000) || !armed()) {
        return failed(QStringLiteral("did not arm its rule"));
    }
    bool answering = false;
    for (int attempt = 0; attempt < 100 && !answering; ++attempt) {
        const qint64 size = fileSize(stamp);
        keyboard.press();
        answering = awaitGrowth(stamp, size, 300);
    }
    if (!answering) {
        return failed(QStringLiteral("did not answer Super+F9"));
    }
    QThread::msleep(kSettleMilliseconds);
    const qint64 pid = process.processId();
    const auto round = [&](int presses, qint64 spacingMs, Cpu& pressed, Cpu& idle) -> std::optional<QString> {
        const qint64 stampsBefore = fileSize(stamp);
        const int linesBefore = lineCount(entries);
        const int triggersBefore = build.isMivo ? triggerCount(entries) : 0;
        const Cpu start = threadCpu(pid);
        QElapsedTimer span;
        span.start();
        for (int press = 0; press < presses; ++press) {
            QElapsedTimer sincePress;
            sincePress.start();
            const qint64 size = fileSize(stamp);
            keyboard.press();
            if (!awaitGrowth(stamp, size, 5000)) {
                // A lost press (no run began) reads apart from a run that began and did not
                // end: the log file tells which.
                const int received = build.isMivo ? triggerCount(entries) - triggersBefore : -1;
                return QStringLiteral("press %1 of %2 wrote no stamp within 5 s (%3 runs began for "
                                      "%4 presses; -1: not Mivo); a lost press if fewer began")
                    .arg(press + 1)
                    .arg(presses)
                    .arg(received)
                    .arg(press + 1);
            }
            if (const qint64 left = spacingMs - sincePress.elapsed(); left > 0 && press + 1 < presses) {
                QThread::msleep(static_cast<unsigned long>(left));
            }
        }
        QThread::msleep(kTailMilliseconds);
        const qint64 spanMs = span.elapsed();
        const Cpu end = threadCpu(pid);
        addDifference(pressed, start, end);
        // Each run logs at least the trigger, its step's start and end and the run's end.
        const int lines = build.isMivo ? lineCount(entries) - linesBefore : 4 * presses;
        if (fileSize(stamp) - stampsBefore != presses || lines < 4 * presses) {
            return QStringLiteral("ran %1 times and logged %2 lines for %3 presses")
                .arg(fileSize(stamp) - stampsBefore)
                .arg(lines)
                .arg(presses);
        }
        const Cpu quietStart = threadCpu(pid);
        QThread::msleep(static_cast<unsigned long>(spanMs));
        addDifference(idle, quietStart, threadCpu(pid));
        return std::nullopt;
    };
    Cpu spaced;
    Cpu spacedIdle;
    if (const auto failure = round(kSpacedPresses, kSpacingMilliseconds, spaced, spacedIdle)) {
        return failed(QStringLiteral("spaced round: ") + *failure);
    }
    Cpu backToBack;
    Cpu backToBackIdle;
    if (const auto failure = round(kBackToBackPresses, 0, backToBack, backToBackIdle)) {
        return failed(QStringLiteral("back-to-back round: ") + *failure);
    }
    build.spaced.push_back(spaced);
    build.spacedIdle.push_back(spacedIdle);
    build.backToBack.push_back(backToBack);
    build.backToBackIdle.push_back(backToBackIdle);
    bench::stopProcess(process);
    // The next tool's grab must not meet this one's.
    if (!keyboard.waitUntilHeld(false)) {
        return std::optional(QString::fromStdString(build.name) + QStringLiteral(": kept Super+F9 grabbed"));
    }
    return std::nullopt;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

void BM_HotkeyRunCpuPerThread(benchmark::State& state) {
    bench::SuperKeyPresser keyboard(bench::kF9Keysym);
    if (!keyboard.isUsable()) {
        state.SkipWithError("no X display with Super and F9");
        return;
    }
    QTemporaryDir folder;
    const QString stamp = QDir(folder.path()).filePath(QStringLiteral("stamp"));
    QFile(stamp).open(QIODevice::WriteOnly);
    std::vector<Build> builds{{"mivo", QStringLiteral(MIVO_BINARY), true, {}, {}, {}, {}}};
    const QString baseline = qEnvironmentVariable("MIVO_BASELINE_BINARY");
    if (!baseline.isEmpty()) {
        builds.push_back({"baseline", baseline, true, {}, {}, {}, {}});
    }
    builds.push_back({"sxhkd", QStringLiteral("sxhkd"), false, {}, {}, {}, {}});
    // HOTKEY_RUN_REPETITIONS=1 makes one quick pass (to profile a run, say).
    const int repetitions = qEnvironmentVariableIntValue("HOTKEY_RUN_REPETITIONS") > 0
                                ? qEnvironmentVariableIntValue("HOTKEY_RUN_REPETITIONS")
                                : kRepetitions;
    for (auto _ : state) {
        for (int repetition = 0; repetition < repetitions; ++repetition) {
            for (Build& build : builds) {
                if (const std::optional<QString> failure = measure(build, keyboard, stamp)) {
                    state.SkipWithError(qPrintable(*failure));
                    return;
                }
            }
        }
    }
    const auto report = [&](const std::string& counter, const std::string& group,
                            const std::vector<Cpu>& runs, int presses) {
        // Wake-ups are a count; the rest nanoseconds, reported in ms.
        const double scale = group == "main_wakeups" ? 1.0 : 1e6;
        std::vector<double> values;
        for (const Cpu& cpu : runs) {
            const auto found = cpu.find(group);
            values.push_back(found != cpu.end() ? found->second / double(presses) / scale : 0.0);
        }
        state.counters[counter] = median(values);
    };
    for (const Build& build : builds) {
        const std::vector<std::string> groups =
            build.isMivo ? std::vector<std::string>{"main",  "logger",  "log_writer", "analytics",   "x",
                                                    "other", "threads", "total",      "main_wakeups"}
                         : std::vector<std::string>{"threads", "total"};
        for (const std::string& group : groups) {
            report(build.name + "_" + group, group, build.spaced, kSpacedPresses);
            report(build.name + "_" + group + "_idle", group, build.spacedIdle, kSpacedPresses);
        }
        for (const std::string group : {"main", "threads", "total"}) {
            if (build.isMivo || group != "main") {
                report(build.name + "_b2b_" + group, group, build.backToBack, kBackToBackPresses);
                report(build.name + "_b2b_" + group + "_idle", group, build.backToBackIdle,
                       kBackToBackPresses);
            }
        }
    }
}
BENCHMARK(BM_HotkeyRunCpuPerThread)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace mivo
