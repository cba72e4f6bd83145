// How fast Type Text or Press Keys types French text (letters the keyboard lacks among the
// keyboard's own) into a UTF-8 xterm, beside `xdotool type` of the same text into the same
// xterm in the same run, and whether each text arrived exactly. Needs xterm and xdotool on a
// desktop with a window manager:
//   scripts/own-desktop.sh build/release/bench/actions/type_text_benchmarks [--benchmark_repetitions=20]

#include "../support/bench_xcb.h"
#include "actions/input/simulate_keyboard_input_action_handler.h"
#include "platform/linux/xtest_input_injector.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace mivo {
namespace {

const QString kSentence = QStringLiteral("Voil\u00e0: d\u00e9j\u00e0 vu, tr\u00e8s na\u00eff.");

/// 1,000 characters of ordinary French prose.
QString frenchText() {
    const QString paragraph = QStringLiteral(
        "No\u00ebl approchait : \u00e0 l'\u00e9cole, les \u00e9l\u00e8ves pr\u00e9paraient une f\u00eate "
        "o\u00f9 "
        "chacun apporterait un g\u00e2teau, des cr\u00eapes ou une b\u00fbche. \u00ab \u00c7a sera tr\u00e8s "
        "r\u00e9ussi \u00bb, disait H\u00e9l\u00e8ne, la ma\u00eetresse, qui s'\u00e9tait d\u00e9j\u00e0 "
        "procur\u00e9 des d\u00e9corations dor\u00e9es. M\u00eame Fran\u00e7ois, d'habitude si "
        "r\u00e9serv\u00e9, "
        "avait promis d'\u00e9crire un po\u00e8me na\u00eff sur l'hiver, la for\u00eat enneig\u00e9e et le "
        "c\u0153ur des sapins. \u00c9lise, \u00e0 c\u00f4t\u00e9 de lui, riait d\u00e9j\u00e0. ");
    QString text;
    while (text.size() < 1000) {
        text.append(paragraph);
    }
    text.truncate(1000);
    return text;
}

/// A UTF-8 xterm with the keyboard focus whose shell writes every character typed into it to a
/// named pipe that this reads, with the time each arrived.
class XtermReceiver {
public:
    XtermReceiver() {
        const QString pipe = m_folder.filePath(QStringLiteral("typed"));
        if (!m_folder.isValid() || ::mkfifo(QFile::encodeName(pipe).constData(), 0600) != 0) {
            return;
        }
        // Read and write: the pipe never reads as ended between the shell's two writers.
        m_fd = ::open(QFile::encodeName(pipe).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        m_notifier.emplace(m_fd, QSocketNotifier::Read);
        QObject::connect(&*m_notifier, &QSocketNotifier::activated, [this] { readAvailable(); });
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        m_xterm.setProcessEnvironment(environment);
        m_xterm.start(QStringLiteral("xterm"),
                      {QStringLiteral("-u8"), QStringLiteral("-title"), QStringLiteral("typing-target"),
                       QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
                       QStringLiteral("stty -icanon -echo && printf 'ready\\n' >\"$0\" && exec cat >\"$0\""),
                       pipe});
    }
    ~XtermReceiver() {
        m_xterm.kill();
        m_xterm.waitForFinished(5000);
        m_notifier.reset();
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    XtermReceiver(const XtermReceiver&) = delete;
    XtermReceiver& operator=(const XtermReceiver&) = delete;

    /// Whether the shell runs and the xterm has the keyboard focus, within 10 s.
    bool waitUntilReady() {
        if (m_fd < 0 || !waitFor([this] { return m_received.startsWith("ready\n"); }, 10000)) {
            return false;
        }
        m_received.clear();
        bench::BenchXcb xcb;
        const xcb_atom_t active = xcb.atom("_NET_ACTIVE_WINDOW");
        const xcb_atom_t pid = xcb.atom("_NET_WM_PID");
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 10000) {
            // The window manager names the active window before the keyboard focus is there.
            const std::optional<quint32> window = xcb.cardinal(xcb.root(), active, XCB_ATOM_WINDOW);
            xcb_get_input_focus_reply_t* focus =
                xcb_get_input_focus_reply(xcb.connection(), xcb_get_input_focus(xcb.connection()), nullptr);
            const bool focused = focus != nullptr && window && focus->focus == *window;
            std::free(focus);
            if (focused && xcb.cardinal(*window, pid, XCB_ATOM_CARDINAL) == quint32(m_xterm.processId())) {
                return true;
            }
            QThread::msleep(20);
        }
        return false;
    }

    /// Forgets what arrived so far.
    void clear() {
        readAvailable();
        m_received.clear();
        m_complete.reset();
    }
    /// What arrived since the last `clear`, as text.
    QString received() const { return QString::fromUtf8(m_received); }
    /// When `expected` had arrived whole (on `clock`), once it did.
    std::optional<qint64> completedAt() const { return m_complete; }
    void expect(const QByteArray& expected, const QElapsedTimer* clock) {
        m_expected = expected;
        m_clock = clock;
    }

    /// Runs the event loop until `done` holds, at most `limitMs`.
    static bool waitFor(const std::function<bool()>& done, int limitMs) {
        QElapsedTimer waited;
        waited.start();
        while (!done()) {
            if (waited.elapsed() > limitMs) {
                return false;
            }
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        return true;
    }

private:
    void readAvailable() {
        char buffer[4096];
        ssize_t count = 0;
        while ((count = ::read(m_fd, buffer, sizeof buffer)) > 0) {
            m_received.append(buffer, count);
        }
        if (!m_complete && !m_expected.isEmpty() && m_received.size() >= m_expected.size() && m_clock) {
            m_complete = m_clock->elapsed();
        }
    }

    QTemporaryDir m_folder;
    int m_fd = -1;
    std::optional<QSocketNotifier> m_notifier;
    QProcess m_xterm;
    QByteArray m_received;
    QByteArray m_expected;
    const QElapsedTimer* m_clock = nullptr;
    std::optional<qint64> m_complete;
};

/// Types `text` into the xterm through the action, then through xdotool.
void typeBesideXdotool(benchmark::State& state, const QString& text) {
    XtermReceiver xterm;
    if (!xterm.waitUntilReady()) {
        state.SkipWithError("the xterm did not start with the focus (no xterm, display or window manager?)");
        return;
    }
    const QByteArray expected = text.toUtf8();
    XTestInputInjector injector;

    // The longest time between two turns of the main loop while the action runs.
    qint64 longestGapMs = 0;
    QElapsedTimer sinceTurn;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { longestGapMs = std::max(longestGapMs, sinceTurn.restart()); });

    for (auto _ : state) {
        xterm.clear();
        QElapsedTimer elapsed;
        elapsed.start();
        xterm.expect(expected, &elapsed);
        sinceTurn.start();
        ticker.start(1);
        bool done = false;
        bool failed = false;
        auto run = [&]() -> QCoro::Task<void> {
            try {
                QList<RuleKeyboardInputItem> items{{RuleKeyboardInputSource::text, text, std::nullopt}};
                auto posting =
                    SimulateKeyboardInputActionHandler::postKeyboardInput(injector, std::move(items), {});
                co_await std::move(posting);
            } catch (const RuleCodedError& error) {
                std::fprintf(stderr, "The action failed: %s\n", error.code().toUtf8().constData());
                failed = true;
            } catch (...) {
                failed = true;
            }
            done = true;
        };
        QCoro::Task<void> running = run();
        XtermReceiver::waitFor([&] { return done; }, 120000);
        const qint64 actionMs = elapsed.elapsed();
        ticker.stop();
        XtermReceiver::waitFor([&] { return xterm.completedAt().has_value(); }, 10000);
        // Anything doubled would arrive after the text's length.
        XtermReceiver::waitFor([] { return false; }, 200);
        const bool whole = xterm.received() == text;
        state.counters["action_ms"] = double(actionMs);
        state.counters["arrived_ms"] = double(xterm.completedAt().value_or(-1));
        state.counters["arrived_exactly"] = whole ? 1 : 0;
        state.counters["longest_main_loop_gap_ms"] = double(longestGapMs);
        if (!whole) {
            std::fprintf(stderr, "The action typed: %s\n", xterm.received().toUtf8().constData());
        }
        if (failed || !whole) {
            state.SkipWithError(failed ? "the action failed" : "the text did not arrive exactly");
            break;
        }

        // The same text through xdotool, into the same xterm.
        state.PauseTiming();
        xterm.clear();
        QElapsedTimer xdotoolElapsed;
        xdotoolElapsed.start();
        xterm.expect(expected, &xdotoolElapsed);
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--"), text});
        XtermReceiver::waitFor([&] { return xdotool.state() == QProcess::NotRunning; }, 120000);
        const qint64 xdotoolMs = xdotoolElapsed.elapsed();
        XtermReceiver::waitFor([&] { return xterm.completedAt().has_value(); }, 10000);
        XtermReceiver::waitFor([] { return false; }, 200);
        state.counters["xdotool_ms"] = double(xdotoolMs);
        state.counters["xdotool_arrived_ms"] = double(xterm.completedAt().value_or(-1));
        const QString xdotoolReceived = xterm.received();
        state.counters["xdotool_arrived_exactly"] = xdotoolReceived == text ? 1 : 0;
        state.counters["xdotool_arrived_characters"] = double(xdotoolReceived.size());
        if (xdotoolReceived != text) {
            std::fprintf(stderr, "xdotool typed: %s\n", xdotoolReceived.toUtf8().constData());
        }
        state.counters["action_per_xdotool"] = xdotoolMs > 0 ? double(actionMs) / double(xdotoolMs) : 0;
        state.ResumeTiming();
    }
}

void BM_TypeFrenchSentenceIntoXterm(benchmark::State& state) { typeBesideXdotool(state, kSentence); }
void BM_TypeFrenchText1000IntoXterm(benchmark::State& state) { typeBesideXdotool(state, frenchText()); }

BENCHMARK(BM_TypeFrenchSentenceIntoXterm)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeFrenchText1000IntoXterm)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace mivo
