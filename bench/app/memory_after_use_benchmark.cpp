// What a long-running process keeps of the memory that finished actions used: the resident
// size (VmRSS) while idle, after a text recognition, a screen capture, an export of the
// execution log and a download have run, and 60 s after the last of them, when everything they
// loaded should have been given back. The services are the ones the application composes, each
// doing its real work; every step checks that the work happened (the text found, the capture's
// pixels, the archive written, the whole body stored), so a step that did nothing cannot make
// the figure look good. Text recognition runs in a helper process, whose memory this process's
// figure leaves out: the figure counts only when no child of this process is left by then. The
// log view is not driven: it is UI, and needs the whole window.
// Needs an X display (the capture): xvfb-run -a build/release/bench/app/memory_after_use_benchmarks
#include "engine/diagnostics/rule_log_export.h"
#include "engine/logging/rule_logger.h"
#include "engine/records/rule_logger_stored_entry.h"
#include "platform/freed_memory.h"
#include "platform/linux/network_http_transfer.h"
#include "platform/linux/system_clock.h"
#include "platform/linux/tesseract_text_recognizer.h"
#include "platform/linux/xcb_screen_capture.h"
#include "platform/notification_hub.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <optional>
#include <qcoro/qcorotask.h>
#include <sys/resource.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;

constexpr qint64 kMiB = 1 << 20;
constexpr qint64 kDownloadBytes = 64 * kMiB;
constexpr qint64 kLogEntries = 5000;
constexpr auto kAfterUse = 60s;

/// A field of /proc/self/status in MiB ("VmRSS", "RssAnon", "VmHWM").
double statusMiB(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix)) {
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble() / 1024;
        }
    }
    return -1;
}

/// How many processes this one started are still there (ended and not reaped counts too).
int childProcesses() {
    int count = 0;
    const QString tasks = QStringLiteral("/proc/self/task");
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(tasks + u'/' + task + QStringLiteral("/children"));
        const QByteArray pids =
            children.open(QIODevice::ReadOnly) ? children.readAll().simplified() : QByteArray();
        count += pids.isEmpty() ? 0 : int(pids.count(' ')) + 1;
    }
    return count;
}

/// Runs the main loop for `duration`: timers, deferred deletions and queued calls all run.
/// Answers the longest wait of a 5 ms pulse meanwhile: time the loop could not run (the
/// engine's release and the memory's return happen in it, on their worker).
qint64 idleFor(std::chrono::milliseconds duration) {
    QEventLoop loop;
    QElapsedTimer sinceTick;
    qint64 longestMs = 0;
    QTimer pulse;
    pulse.setInterval(5);
    QObject::connect(&pulse, &QTimer::timeout, [&] { longestMs = std::max(longestMs, sinceTick.restart()); });
    sinceTick.start();
    pulse.start();
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
    return longestMs;
}

template <typename T> std::optional<T> awaited(QCoro::Task<T> task) {
    std::optional<T> value;
    QEventLoop loop;
    auto run = [&]() -> QCoro::Task<void> {
        try {
            value = co_await std::move(task);
        } catch (...) {
        }
        loop.quit();
    };
    auto running = run();
    if (!value) {
        loop.exec();
    }
    return value;
}

bool awaitedVoid(QCoro::Task<void> task) {
    bool done = false;
    bool failed = false;
    QEventLoop loop;
    auto run = [&]() -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (...) {
            failed = true;
        }
        done = true;
        loop.quit();
    };
    auto running = run();
    if (!done) {
        loop.exec();
    }
    return !failed;
}

/// A screen's worth of printed lines.
QImage printedText() {
    QImage image(1280, 720, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(18);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int line = 0; line < 20; ++line) {
        painter.drawText(40, 40 + line * 32,
                         QStringLiteral("Line %1 of the report: the quick brown fox jumps over the lazy dog")
                             .arg(line + 1));
    }
    return image;
}

/// An execution log of `count` entries in the log folder.
bool writeLog(const QString& path, qint64 count) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    const QUuid rule = QUuid::createUuid();
    QUuid run;
    for (qint64 step = 0; step < count; ++step) {
        if (step % 20 == 0) {
            run = QUuid::createUuid();
        }
        RuleLoggerEntry entry;
        entry.timestamp = QDateTime(QDate(2025, 3, 14), QTime(9, 26, 53), Qt::UTC).addSecs(step);
        entry.executionID = run;
        entry.type = RuleLoggerEventType::actionStarted;
        entry.rule = RuleLoggerRuleReference{rule, QStringLiteral("Morning setup")};
        if (file.write(RuleLoggerStoredEntry::make(entry, step % 20 + 1).jsonLine() + '\n') < 0) {
            return false;
        }
    }
    return true;
}

/// Serves `size` bytes to every GET from the main thread, as the socket drains.
class BodyServer final : public QObject {
public:
    explicit BodyServer(qint64 size)
        : m_size(size) {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                serve(socket);
            }
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/body").arg(m_server.serverPort())); }

private:
    void serve(QTcpSocket* socket) {
        auto sent = std::make_shared<qint64>(-1);
        const auto fill = [this, socket, sent] {
            while (*sent >= 0 && *sent < m_size && socket->bytesToWrite() < 4 * kMiB) {
                const qint64 count = std::min<qint64>(m_chunk.size(), m_size - *sent);
                socket->write(m_chunk.constData(), count);
                *sent += count;
            }
            if (*sent == m_size && socket->bytesToWrite() == 0) {
                socket->disconnectFromHost();
            }
        };
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, sent, fill] {
            if (*sent < 0 && socket->readAll().contains("\r\n\r\n")) {
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(m_size) +
                              "\r\n\r\n");
                *sent = 0;
                fill();
            }
        });
        connect(socket, &QTcpSocket::bytesWritten, socket, fill);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    qint64 m_size;
    QTcpServer m_server;
    const QByteArray m_chunk = QByteArray(kMiB, 'd');
};

void BM_ResidentSizeSixtySecondsAfterUse(benchmark::State& state) {
    QTemporaryDir folder;
    const QString logs = folder.filePath(QStringLiteral("Logs"));
    QDir().mkpath(logs);
    QDir().mkpath(folder.filePath(QStringLiteral("out")));
    QDir().mkpath(folder.filePath(QStringLiteral("tmp")));
    if (!writeLog(QDir(logs).filePath(QStringLiteral("logs.jsonl")), kLogEntries)) {
        state.SkipWithError("the execution log could not be written");
        return;
    }
    const QImage text = printedText();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();

    SystemClock clock;
    NotificationHub hub;
    RuleLoggerConfiguration configuration;
    configuration.directory = logs;
    RuleLogger logger(configuration, clock, hub);
    TesseractTextRecognizer recognizer(clock);
    XcbScreenCapture capture;
    NetworkHttpTransfer http(clock);
    BodyServer server(kDownloadBytes);

    for (auto _ : state) {
        // The main loop's gaps with nothing running: what the machine's load alone adds.
        const qint64 idleGapMs = idleFor(2s);
        const double idle = statusMiB("VmRSS");
        const double idleAnonymous = statusMiB("RssAnon");
        const double idleFile = statusMiB("RssFile");

        // What the steps answer is dropped once checked, as an action's run drops it.
        qsizetype recognizedLines = 0;
        {
            const std::optional<QStringList> lines = awaited(recognizer.recognize(text));
            if (!lines || !lines->join(u'\n').contains(QStringLiteral("quick brown fox"))) {
                state.SkipWithError("the recognition did not find the printed text");
                return;
            }
            recognizedLines = lines->size();
        }
        {
            const std::optional<QImage> captured = awaited(capture.capture(screen));
            if (!captured || captured->size() != screen.size()) {
                state.SkipWithError("the capture did not answer the screen's pixels");
                return;
            }
        }
        const QString archive = folder.filePath(QStringLiteral("out/Mivo Logs.zip"));
        if (!awaitedVoid(exportRecentLogs(logger, archive, kRuleLogExportEntryCount,
                                          folder.filePath(QStringLiteral("tmp")))) ||
            QFileInfo(archive).size() < 1024) {
            state.SkipWithError("the export did not write its archive");
            return;
        }
        std::optional<HttpTransferResult> downloaded;
        {
            QEventLoop loop;
            const auto handle =
                http.start({server.url(), folder.path(), 600s}, {}, [&](HttpTransferResult result) {
                    downloaded = std::move(result);
                    loop.quit();
                });
            loop.exec();
        }
        if (!downloaded || downloaded->ending != HttpTransferResult::Ending::finished ||
            QFileInfo(downloaded->temporaryPath).size() != kDownloadBytes) {
            state.SkipWithError("the download did not store the whole body");
            return;
        }
        QFile::remove(downloaded->temporaryPath);
        const double used = statusMiB("VmRSS");

        const qint64 longestGapMs = idleFor(kAfterUse);
        const double after = statusMiB("VmRSS");
        if (recognizer.holdsEngine() || childProcesses() != 0) {
            state.SkipWithError("a helper process still runs: its memory is not in the figure");
            return;
        }
        state.counters["idle_rss_mib"] = idle;
        state.counters["rss_after_work_mib"] = used;
        state.counters["rss_60s_after_mib"] = after;
        state.counters["kept_mib"] = after - idle;
        // Anonymous memory is what the work allocated; file pages are the code of the libraries
        // it loaded (clean, shared with other processes, reclaimed by the system under pressure).
        state.counters["kept_anonymous_mib"] = statusMiB("RssAnon") - idleAnonymous;
        state.counters["kept_file_mib"] = statusMiB("RssFile") - idleFile;
        state.counters["peak_rss_mib"] = statusMiB("VmHWM");
        // The recognition helper's own peak (the largest ended child's), left out of the above.
        rusage children{};
        getrusage(RUSAGE_CHILDREN, &children);
        state.counters["helper_peak_rss_mib"] = double(children.ru_maxrss) / 1024;
        state.counters["longest_main_loop_gap_after_use_ms"] = double(longestGapMs);
        state.counters["longest_main_loop_gap_idle_ms"] = double(idleGapMs);
        state.counters["recognized_lines"] = double(recognizedLines);
    }
}

BENCHMARK(BM_ResidentSizeSixtySecondsAfterUse)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace
} // namespace mivo

int main(int argc, char** argv) {
    // As the application's own start does.
    mivo::configureAllocatorForLongRunning();
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
