// The built `mivo` (release) started as a user starts it, with its window, on a rules file at the
// bounds it reads, and on one with a text past them. Needs an X display with a window manager and
// a session bus: scripts/own-desktop.sh build/release/bench/app/large_rules_file_benchmarks
//
// Each row: from exec to the "Armed N rules" line (`armed` is N; a refused file arms 0), then the
// peak of the process's resident memory up to then (`peak_mib`, VmHWM), the time from exec to
// its window on the screen (`window_ms`, -1 when none showed in 30 s), the peak 5 s later, the
// window laid out and painted (`settled_peak_mib`), and the file's size (`file_mib`).
//
// BM_OneHugeTitle/<MiB>: three rules, one of them with a title of that many MiB (one byte a
// character): 1 (the longest text read), 10 and 100 (refused, past it).
// BM_FileAtTheBound/0: shell-script rules up to the file bound (kRuleFileByteLimit), each a few
// hundred bytes, the costliest in memory for their bytes of the rules of the usual shape.
// BM_FileAtTheBound/1: rules each titled with the longest text read, up to the file bound: every
// byte of the file is a character of a text.
// BM_FileAtTheBound/2: three shell-script rules, the first with one more member of `[0,0,...]`,
// up to the file bound: a value for every two bytes, past the values read of a file its size, so
// refused (arms 0) at a peak of about three times the file.
// BM_RuleIdentifiers/rules:<N>/ids:<kind>: N copies of one shell-script rule, whose identifiers
// differ only in the copy's number, written as scripts and generators write them: in their first
// eight digits (ids:1, as BM_FileAtTheBound does) or in their fourth group (ids:2, which Qt's own
// hash of a QUuid puts in one bucket), beside random identifiers (ids:0). Each is to arm within
// 1.5 × the time of the random ones.
// BM_WindowDuringLoad/<MiB>: shell-script rules (as BM_FileAtTheBound/0) filling that many MiB,
// few enough that the load arms them well inside the 1 s the window waits for it. Three starts as
// a user starts Mivo, whose window opens after the arming (`armed_ms`, `peak_mib`), alternate
// with three where a second `mivo` is started as soon as the first holds its bus name, which
// opens the window while the load still runs (`early_armed_ms`, `early_peak_mib`, and
// `early_window_ms`, when it showed); medians each. The window open early is to leave the load
// alone: `slowdown`, the ratio of the two times, is to stay within 1.25. The file at the bound,
// whose window opens at 1 s while its load goes on, is BM_FileAtTheBound/0.

#include "../support/bench_xcb.h"
#include "mivo_home.h"
#include "model/document/rule_document_limits.h"
#include "rule_documents.h"
#include "storage/rule_file_coding.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QUuid>
#include <QtEndian>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mivo {
namespace {

constexpr qsizetype kMiB = qsizetype(1) << 20;

/// How each copy's identifiers are made its own: each a new random identifier, or the copy's number
/// in their first eight digits or in their fourth group (at most 65,536 copies), as scripts that
/// count write them.
enum class CopyIdentifiers { random, firstDigits, fourthGroup };

/// The rules file of `rules` copies of the rules of `sample` (whose first rule's title is
/// "TITLE" when `title` is given, the title written in its place), each copy's identifiers
/// made its own, written to `path` a copy at a time; its size.
qint64 writeCopies(const QString& path, const RuleFile& sample, qint64 copies, const QByteArray& title = {},
                   CopyIdentifiers identifiers = CopyIdentifiers::firstDigits) {
    QByteArray text = encodeRuleFile(sample);
    if (!title.isEmpty()) {
        text.replace("\"TITLE\"", '"' + title + '"');
    }
    const qsizetype open = text.indexOf("\"rules\" : [") + 11;
    const qsizetype close = text.lastIndexOf("\n  ],\n  \"schemaVersion\"");
    const QByteArray rules = text.mid(open, close - open);
    // Where each identifier starts: the copy's number is written into it.
    std::vector<qsizetype> ids;
    // Where each identifier occurs, so that a random one replaces all its occurrences in a copy.
    QHash<QString, std::vector<qsizetype>> occurrences;
    static const QRegularExpression uuid(
        QStringLiteral("\"[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\""));
    const QString latin = QString::fromLatin1(rules);
    for (auto match = uuid.globalMatch(latin); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        ids.push_back(found.capturedStart() + 1);
        occurrences[found.captured().mid(1, 36)].push_back(found.capturedStart() + 1);
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return 0;
    }
    file.write(text.left(open));
    QByteArray copy = rules;
    for (qint64 index = 0; index < copies; ++index) {
        if (identifiers == CopyIdentifiers::random) {
            for (const std::vector<qsizetype>& places : std::as_const(occurrences)) {
                const QByteArray id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toLatin1();
                for (const qsizetype at : places) {
                    std::memcpy(copy.data() + at, id.constData(), 36);
                }
            }
        } else if (identifiers == CopyIdentifiers::fourthGroup) {
            const QByteArray number = QByteArray::number(index, 16).toUpper().rightJustified(4, '0', true);
            for (const qsizetype at : ids) {
                std::memcpy(copy.data() + at + 19, number.constData(), 4);
            }
        } else {
            const QByteArray number = QByteArray::number(index, 16).toUpper().rightJustified(8, '0');
            for (const qsizetype at : ids) {
                std::memcpy(copy.data() + at, number.constData(), 8);
            }
        }
        if (index > 0) {
            file.write(",", 1);
        }
        file.write(copy);
    }
    file.write(text.mid(close));
    return file.size();
}

RuleFile shellScriptRules(int count) { return RuleFile::fromSupportedJson(bench::rulesFile(count, false)); }

/// The window of a client that the window manager lists.
class ClientWindow {
public:
    ClientWindow() {
        if (!m_x.isConnected()) {
            return;
        }
        m_clientList = m_x.atom("_NET_CLIENT_LIST");
        m_ownerPid = m_x.atom("_NET_WM_PID");
    }

    /// Waits at most `waitMs` for a mapped window of process `pid` in the window manager's list.
    bool findWindow(qint64 pid, int waitMs) {
        QElapsedTimer waited;
        waited.start();
        while (!showsWindow(pid) && m_x.isConnected() && waited.elapsed() < waitMs) {
            QThread::msleep(20);
        }
        return m_window != 0;
    }

    /// Whether the window manager lists a mapped window of process `pid`; looks once.
    bool showsWindow(qint64 pid) {
        if (m_window != 0 || !m_x.isConnected()) {
            return m_window != 0;
        }
        const QByteArray windows = m_x.property(m_x.root(), m_clientList, XCB_ATOM_WINDOW);
        for (qsizetype at = 0; at + 4 <= windows.size() && m_window == 0; at += 4) {
            const auto window = qFromUnaligned<xcb_window_t>(windows.constData() + at);
            if (m_x.cardinal(window, m_ownerPid, XCB_ATOM_CARDINAL) == quint32(pid) && m_x.isMapped(window)) {
                m_window = window;
            }
        }
        return m_window != 0;
    }

private:
    bench::BenchXcb m_x;
    xcb_window_t m_window = 0;
    xcb_atom_t m_clientList = 0;
    xcb_atom_t m_ownerPid = 0;
};

/// "VmHWM" or "VmRSS" of the process, in MiB; -1 when unread.
double statusMiB(qint64 pid, const QByteArray& field) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':')) {
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    }
    return -1;
}

/// Starts Mivo on the home's rules file and times it to its "Armed N rules" line; N, or none
/// after 300 s.
std::optional<int> startUntilArmed(QProcess& process, const bench::MivoHome& home) {
    return bench::startUntilArmed(process, home, QStringLiteral(MIVO_BINARY), std::chrono::seconds(300));
}

void runOn(benchmark::State& state, const std::function<qint64(const QString&)>& write) {
    for (auto _ : state) {
        bench::MivoHome home({});
        const QString path = home.folder.filePath(QStringLiteral("data/Mivo/Rules/rules.json"));
        const qint64 size = write(path);
        if (size <= 0) {
            state.SkipWithError("the rules file could not be written");
            return;
        }
        QProcess process;
        QElapsedTimer timer;
        timer.start();
        const std::optional<int> armed = startUntilArmed(process, home);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        if (!armed) {
            state.SkipWithError("Mivo did not report its armed rules");
            bench::stopProcess(process);
            return;
        }
        state.SetIterationTime(seconds);
        const qint64 pid = process.processId();
        state.counters["armed"] = double(*armed);
        state.counters["file_mib"] = double(size) / double(kMiB);
        state.counters["peak_mib"] = statusMiB(pid, "VmHWM");
        ClientWindow window;
        const bool shown = window.findWindow(pid, 30000);
        state.counters["window_ms"] = shown ? double(timer.nsecsElapsed()) / 1e6 : -1;
        QThread::sleep(5);
        state.counters["settled_peak_mib"] = statusMiB(pid, "VmHWM");
        state.counters["settled_rss_mib"] = statusMiB(pid, "VmRSS");
        bench::stopProcess(process);
    }
}

void BM_OneHugeTitle(benchmark::State& state) {
    RuleFile sample = shellScriptRules(3);
    sample.rules[1].title = QStringLiteral("TITLE");
    const QByteArray title(state.range(0) * kMiB, 'x');
    runOn(state, [&](const QString& path) { return writeCopies(path, sample, 1, title); });
}
BENCHMARK(BM_OneHugeTitle)
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

/// `text` with the member `"extra" : [0,0,...]` at the start of its first rule, the zeros filling
/// it to `bytes`, written to `path`; its size.
qint64 writeWithZeros(const QString& path, const QByteArray& text, qint64 bytes) {
    const qsizetype at = text.indexOf("\"rules\" : [") + 11;
    const qsizetype rule = text.indexOf('{', at) + 1;
    const QByteArray head = text.left(rule) + "\"extra\" : [";
    const QByteArray tail = "0]," + text.mid(rule);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return 0;
    }
    file.write(head);
    const QByteArray zeros = QByteArray("0,").repeated(qsizetype(1) << 20);
    for (qint64 left = (bytes - head.size() - tail.size()) / 2; left > 0; left -= zeros.size() / 2) {
        file.write(zeros.constData(), 2 * std::min<qint64>(left, zeros.size() / 2));
    }
    file.write(tail);
    return file.size();
}

void BM_FileAtTheBound(benchmark::State& state) {
    if (state.range(0) == 2) {
        const QByteArray text = encodeRuleFile(shellScriptRules(3));
        runOn(state, [&](const QString& path) { return writeWithZeros(path, text, kRuleFileByteLimit); });
        return;
    }
    const bool titles = state.range(0) == 1;
    RuleFile sample = shellScriptRules(titles ? 1 : 100);
    QByteArray title;
    if (titles) {
        sample.rules[0].title = QStringLiteral("TITLE");
        title = QByteArray(kRuleTextLengthLimit, 'x');
    }
    runOn(state, [&](const QString& path) {
        // The size of one copy, then as many as fit.
        const qint64 one = writeCopies(path, sample, 1, title);
        const qint64 frame = writeCopies(path, sample, 2, title) - one;
        return writeCopies(path, sample, 1 + (kRuleFileByteLimit - one) / frame, title);
    });
}
BENCHMARK(BM_FileAtTheBound)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

/// The shell-script rules of BM_FileAtTheBound/0, as many copies of the sample as fit in `bytes`,
/// written to `path`; the file's size.
qint64 writeShellScriptRulesUpTo(const QString& path, qint64 bytes) {
    const RuleFile sample = shellScriptRules(100);
    const qint64 one = writeCopies(path, sample, 1);
    const qint64 frame = writeCopies(path, sample, 2) - one;
    return writeCopies(path, sample, 1 + (bytes - one) / frame);
}

/// One start to its "Armed N rules" line: the times from exec to that line and to the first
/// showing of the window (-1 when none showed in 30 s), and the peak of resident memory then.
struct TimedStart {
    int armed = -1;
    double armedMs = -1;
    double windowMs = -1;
    double peakMiB = -1;
};

/// Starts Mivo on the home's rules file and times it; with `secondStart`, a second `mivo` is
/// started as soon as the first holds its bus name, as a user who starts it again while it still
/// loads, which brings the window up at once. Nothing when no "Armed" line came in 300 s.
std::optional<TimedStart> timeStart(const bench::MivoHome& home, bool secondStart) {
    QProcess process;
    process.setProcessEnvironment(home.environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(QStringLiteral(MIVO_BINARY), {});
    const qint64 pid = process.processId();
    ClientWindow window;
    TimedStart start;
    QByteArray output;
    bool startedAgain = !secondStart;
    while (start.armed < 0 && timer.elapsed() < 300000 && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(5);
        output += process.readAll();
        if (!startedAgain && output.contains("Listening for script commands")) {
            startedAgain = true;
            QProcess again;
            again.setProcessEnvironment(home.environment);
            again.start(QStringLiteral(MIVO_BINARY), {});
            again.waitForFinished(10000);
        }
        if (start.windowMs < 0 && window.showsWindow(pid)) {
            start.windowMs = double(timer.nsecsElapsed()) / 1e6;
        }
        const qsizetype armed = output.indexOf("Armed ");
        if (armed >= 0 && output.indexOf(" rules", armed) > armed) {
            start.armedMs = double(timer.nsecsElapsed()) / 1e6;
            start.peakMiB = statusMiB(pid, "VmHWM");
            const qsizetype from = armed + 6;
            start.armed = output.mid(from, output.indexOf(' ', from) - from).toInt();
        }
    }
    if (start.armed >= 0 && start.windowMs < 0 && window.findWindow(pid, 30000)) {
        start.windowMs = double(timer.nsecsElapsed()) / 1e6;
    }
    bench::stopProcess(process);
    return start.armed >= 0 ? std::optional(start) : std::nullopt;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

void BM_WindowDuringLoad(benchmark::State& state) {
    constexpr int kStarts = 3;
    for (auto _ : state) {
        bench::MivoHome home({});
        const QString path = home.folder.filePath(QStringLiteral("data/Mivo/Rules/rules.json"));
        const qint64 size = writeShellScriptRulesUpTo(path, state.range(0) * kMiB);
        if (size <= 0) {
            state.SkipWithError("the rules file could not be written");
            return;
        }
        std::vector<double> armedMs, peakMiB, earlyArmedMs, earlyPeakMiB, earlyWindowMs;
        int armed = -1;
        for (int index = 0; index < 2 * kStarts; ++index) {
            const bool early = index % 2 == 1;
            const std::optional<TimedStart> start = timeStart(home, early);
            if (!start || (armed >= 0 && start->armed != armed)) {
                state.SkipWithError("Mivo did not report its armed rules, or armed others");
                return;
            }
            armed = start->armed;
            if (early && (start->windowMs < 0 || start->windowMs > start->armedMs)) {
                state.SkipWithError(
                    "the second start did not bring the window up before the rules were armed");
                return;
            }
            if (!early && start->windowMs >= 0 && start->windowMs < start->armedMs) {
                state.SkipWithError(
                    "the window opened before the rules were armed: the file is too large here");
                return;
            }
            (early ? earlyArmedMs : armedMs).push_back(start->armedMs);
            (early ? earlyPeakMiB : peakMiB).push_back(start->peakMiB);
            if (early) {
                earlyWindowMs.push_back(start->windowMs);
            }
        }
        const double plain = median(armedMs);
        const double withWindow = median(earlyArmedMs);
        state.SetIterationTime(withWindow / 1e3);
        state.counters["armed"] = double(armed);
        state.counters["file_mib"] = double(size) / double(kMiB);
        state.counters["armed_ms"] = plain;
        state.counters["peak_mib"] = median(peakMiB);
        state.counters["early_armed_ms"] = withWindow;
        state.counters["early_peak_mib"] = median(earlyPeakMiB);
        state.counters["early_window_ms"] = median(earlyWindowMs);
        state.counters["slowdown"] = withWindow / plain;
        if (withWindow > 1.25 * plain) {
            const std::string message =
                QStringLiteral("the window opened during the load slowed it down: armed in "
                               "%1 ms beside %2 ms, at a peak of %3 MiB beside %4 MiB")
                    .arg(qRound(withWindow))
                    .arg(qRound(plain))
                    .arg(qRound(median(earlyPeakMiB)))
                    .arg(qRound(median(peakMiB)))
                    .toStdString();
            state.SkipWithError(message.c_str());
        }
    }
}
BENCHMARK(BM_WindowDuringLoad)->Arg(64)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_RuleIdentifiers(benchmark::State& state) {
    const qint64 rules = state.range(0);
    const RuleFile sample = shellScriptRules(1);
    const auto identifiers = CopyIdentifiers(state.range(1));
    runOn(state, [&](const QString& path) { return writeCopies(path, sample, rules, {}, identifiers); });
    const auto armed = state.counters.find("armed");
    if (armed != state.counters.end() && qint64(armed->second.value) != rules) {
        state.SkipWithError("Mivo armed fewer rules than the file holds");
    }
}
BENCHMARK(BM_RuleIdentifiers)
    ->ArgsProduct({{5000, 10000, 20000, 40000},
                   {int(CopyIdentifiers::random), int(CopyIdentifiers::firstDigits),
                    int(CopyIdentifiers::fourthGroup)}})
    ->ArgNames({"rules", "ids"})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace mivo
