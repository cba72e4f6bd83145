// The built `mivo` (release) quit as a user quits it: started on the real backends with its
// window, in a throwaway home holding 500 rules (a Run Shell Script action of `true` each, under a
// shell-script trigger, or under a hotkey trigger of a combination of its own), armed, its window
// active and settled for 1 s; then Ctrl+Q through XTEST. Needs an X display with a window
// manager and a session bus: scripts/own-desktop.sh build/release/bench/app/quit_benchmarks
//
// BM_CtrlQToExit: from the Ctrl+Q press to the end of the process. A run counts only when the
// process ended with exit code 0 and its final save replaced the rules file (a new file stands
// at its path) holding all 500 rules. Median of 10.

#include "../support/bench_xcb.h"
#include "mivo_home.h"
#include "rule_documents.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <benchmark/benchmark.h>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

namespace mivo {
namespace {

constexpr int kRuleCount = 500;

using bench::rulesFile;

/// One X connection: presses Ctrl+Q through XTEST and tells which client's window is active.
class Desktop {
public:
    Desktop() {
        if (!m_x.isConnected()) {
            return;
        }
        m_control = m_x.keycode(0xffe3); // Control_L
        m_q = m_x.keycode(0x71);         // q
        m_activeWindow = m_x.atom("_NET_ACTIVE_WINDOW");
        m_pid = m_x.atom("_NET_WM_PID");
    }

    bool isUsable() const { return m_x.isConnected() && m_control != 0 && m_q != 0 && m_activeWindow != 0; }

    void pressControlQ() {
        xcb_connection_t* c = m_x.connection();
        xcb_test_fake_input(c, XCB_KEY_PRESS, m_control, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_KEY_PRESS, m_q, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_KEY_RELEASE, m_q, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_KEY_RELEASE, m_control, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c);
    }

    /// The pid of the client whose window the window manager made active; none without one.
    std::optional<qint64> activeClient() {
        const std::optional<quint32> window = m_x.cardinal(m_x.root(), m_activeWindow, XCB_ATOM_WINDOW);
        if (!window || *window == 0) {
            return std::nullopt;
        }
        const std::optional<quint32> pid = m_x.cardinal(*window, m_pid, XCB_ATOM_CARDINAL);
        return pid ? std::optional<qint64>(*pid) : std::nullopt;
    }

private:
    bench::BenchXcb m_x;
    xcb_keycode_t m_control = 0;
    xcb_keycode_t m_q = 0;
    xcb_atom_t m_activeWindow = 0;
    xcb_atom_t m_pid = 0;
};

/// Starts Mivo and waits for its "Armed N rules" line and then for its window to be the active
/// one; false when either did not come within 60 s.
bool startUntilActive(QProcess& process, const bench::MivoHome& home, Desktop& desktop, int ruleCount) {
    process.setProcessEnvironment(home.environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(MIVO_BINARY), {});
    const QByteArray armedLine = QByteArrayLiteral("Armed ") + QByteArray::number(ruleCount) + " rules";
    QByteArray output;
    QElapsedTimer waited;
    waited.start();
    while (!output.contains(armedLine)) {
        if (waited.elapsed() > 60000 || process.state() == QProcess::NotRunning) {
            return false;
        }
        process.waitForReadyRead(5);
        output += process.readAll();
    }
    while (desktop.activeClient() != process.processId()) {
        if (waited.elapsed() > 60000 || process.state() == QProcess::NotRunning) {
            return false;
        }
        QThread::msleep(10);
    }
    // Whatever the start left to do after the window showed (the tray, the script commands'
    // bus name) is done before the quit.
    QThread::msleep(1000);
    return true;
}

std::optional<ino_t> inodeOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return std::nullopt;
    }
    return info.st_ino;
}

void BM_CtrlQToExit(benchmark::State& state) {
    Desktop desktop;
    if (!desktop.isUsable()) {
        state.SkipWithError("no X display with Control and Q, or no window manager");
        return;
    }
    const QByteArray rules = rulesFile(kRuleCount, state.range(0) == 1);
    for (auto _ : state) {
        bench::MivoHome home(rules);
        const QString rulesPath =
            QDir(home.folder.path()).filePath(QStringLiteral("data/Mivo/Rules/rules.json"));
        QProcess process;
        if (!startUntilActive(process, home, desktop, kRuleCount)) {
            state.SkipWithError("Mivo did not arm every rule or its window did not become active");
            bench::stopProcess(process);
            break;
        }
        const std::optional<ino_t> before = inodeOf(rulesPath);
        QElapsedTimer timer;
        timer.start();
        desktop.pressControlQ();
        const bool ended = process.waitForFinished(30000);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        if (!ended) {
            state.SkipWithError("Mivo did not end within 30 s of Ctrl+Q");
            bench::stopProcess(process);
            break;
        }
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            state.SkipWithError(QStringLiteral("Mivo ended with exit code %1: %2")
                                    .arg(process.exitCode())
                                    .arg(QString::fromUtf8(process.readAll().right(2000)))
                                    .toUtf8()
                                    .constData());
            break;
        }
        QFile saved(rulesPath);
        if (!before || inodeOf(rulesPath) == before || !saved.open(QIODevice::ReadOnly)) {
            state.SkipWithError("the final save did not replace the rules file");
            break;
        }
        const qsizetype savedRules = decodeValidatedRules(saved.readAll()).rules.size();
        if (savedRules != kRuleCount) {
            state.SkipWithError(QStringLiteral("the saved file holds %1 of %2 rules")
                                    .arg(savedRules)
                                    .arg(kRuleCount)
                                    .toUtf8()
                                    .constData());
            break;
        }
        state.SetIterationTime(seconds);
    }
}
// {hotkeys}: 500 shell-script rules; 500 hotkey rules, each holding a key grab.
BENCHMARK(BM_CtrlQToExit)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace mivo
