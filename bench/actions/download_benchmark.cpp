// Downloads through the real HTTP transfer (its own worker and writer threads, the body written
// into the folder and flushed to the disk before it reports success) from a loopback server on a
// thread of its own, and the same body with `curl -o F && sync F` in the same run (curl alone
// leaves the body in the page cache: the sync of that one file makes both stop at the same
// point), turn about, so that both meet the same load. Reports both times, their ratio and
// the longest gap of the main loop while the transfer ran; every run checks the stored files'
// size and content (each mebibyte of the body is stamped with its index), so a transfer that
// lost, repeated or reordered any part fails the benchmark instead of looking fast.
// Beside it, the ceilings: the same server read by a bare socket and by a bare
// QNetworkAccessManager (no file, no thread of ours), and the main loop's gaps with nothing
// running, which is what the machine's load alone adds.
#include "platform/freed_memory.h"
#include "platform/linux/network_http_transfer.h"
#include "platform/linux/system_clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace mivo {
namespace {

constexpr qint64 kMiB = 1 << 20;
constexpr qint64 kChunk = kMiB;

/// The body's mebibyte at `index`: a fixed pattern that is no multiple of any power of two in
/// length, headed by the index, so that every mebibyte differs from every other.
QByteArray bodyChunk(qint64 index) {
    static const QByteArray pattern = [] {
        QByteArray bytes(kChunk, Qt::Uninitialized);
        for (qint64 i = 0; i < kChunk; ++i) {
            bytes[i] = char((i * 7 + i / 251) & 0xff);
        }
        return bytes;
    }();
    QByteArray chunk = pattern;
    std::memcpy(chunk.data(), &index, sizeof index);
    return chunk;
}

/// Whether the file at `path` holds exactly the body of `size` bytes.
bool holdsBody(const QString& path, qint64 size) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() != size) {
        return false;
    }
    QByteArray read(kChunk, Qt::Uninitialized);
    for (qint64 index = 0; index * kChunk < size; ++index) {
        const qint64 count = std::min(kChunk, size - index * kChunk);
        if (file.read(read.data(), count) != count ||
            std::memcmp(read.constData(), bodyChunk(index).constData(), size_t(count)) != 0) {
            return false;
        }
    }
    return true;
}

/// Serves the stamped body of `size` bytes to every GET, one connection at a time, from a file
/// with sendfile(2) on a plain thread: a server that costs next to nothing, so that the client's
/// speed is what is measured. `port` is 0 when it could not listen.
class BodyServer {
public:
    explicit BodyServer(qint64 size)
        : m_size(size) {
        if (!m_folder.isValid() || !writeBody()) {
            return;
        }
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(m_listener, 4) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~BodyServer() {
        if (m_listener >= 0) {
            ::shutdown(m_listener, SHUT_RDWR);
        }
        if (m_thread.joinable()) {
            m_thread.join();
        }
        if (m_listener >= 0) {
            ::close(m_listener);
        }
    }
    BodyServer(const BodyServer&) = delete;
    BodyServer& operator=(const BodyServer&) = delete;

    quint16 port = 0;

private:
    bool writeBody() {
        QFile file(m_folder.filePath(QStringLiteral("body")));
        if (!file.open(QIODevice::WriteOnly)) {
            return false;
        }
        for (qint64 index = 0; index * kChunk < m_size; ++index) {
            const qint64 count = std::min(kChunk, m_size - index * kChunk);
            if (file.write(bodyChunk(index).constData(), count) != count) {
                return false;
            }
        }
        m_bodyPath = file.fileName();
        return true;
    }

    void serve() {
        for (int client; (client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
            answer(client);
            ::close(client);
        }
    }

    void answer(int client) {
        QByteArray request;
        char buffer[4096];
        while (!request.contains("\r\n\r\n")) {
            const ssize_t count = ::read(client, buffer, sizeof buffer);
            if (count <= 0) {
                return;
            }
            request.append(buffer, count);
        }
        const QByteArray head =
            "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
            QByteArray::number(m_size) + "\r\nConnection: close\r\n\r\n";
        if (::write(client, head.constData(), size_t(head.size())) != head.size()) {
            return;
        }
        const int body = ::open(QFile::encodeName(m_bodyPath).constData(), O_RDONLY | O_CLOEXEC);
        off_t offset = 0;
        while (body >= 0 && offset<m_size&& ::sendfile(client, body, &offset, size_t(m_size - offset))> 0) {
        }
        if (body >= 0) {
            ::close(body);
        }
    }

    qint64 m_size;
    QTemporaryDir m_folder{QStringLiteral("/tmp/mivo-download-body-XXXXXX")};
    QString m_bodyPath;
    int m_listener = -1;
    std::thread m_thread;
};

/// The main loop's own pulse: any wait much longer than its interval is time the loop could
/// not run.
class LoopGapMeter {
public:
    LoopGapMeter() {
        m_sinceTick.start();
        m_pulse.setInterval(5);
        QObject::connect(&m_pulse, &QTimer::timeout,
                         [this] { m_longestMs = std::max(m_longestMs, m_sinceTick.restart()); });
        m_pulse.start();
    }
    qint64 longestMs() const { return m_longestMs; }

private:
    QElapsedTimer m_sinceTick;
    QTimer m_pulse;
    qint64 m_longestMs = 0;
};

struct Transferred {
    HttpTransferResult result;
    qint64 longestGapMs = 0;
};

Transferred transfer(NetworkHttpTransfer& http, const QUrl& url, const QString& folder) {
    Transferred done;
    bool finished = false;
    QEventLoop loop;
    const LoopGapMeter gaps;
    const auto handle =
        http.start({url, folder, std::chrono::seconds(600)}, {}, [&](HttpTransferResult result) {
            done.result = std::move(result);
            finished = true;
            loop.quit();
        });
    if (!finished) {
        loop.exec();
    }
    done.longestGapMs = gaps.longestMs();
    return done;
}

QUrl bodyURL(quint16 port) { return QUrl(QStringLiteral("http://127.0.0.1:%1/body").arg(port)); }

/// Reads one response with a bare socket into one reused buffer and drops it: the most the
/// server delivers. Answers the body bytes received.
qint64 readWithSocket(quint16 port) {
    QTcpSocket socket;
    QEventLoop loop;
    QByteArray buffer(kChunk, Qt::Uninitialized);
    QByteArray head;
    qint64 body = -1;
    QObject::connect(&socket, &QTcpSocket::connected,
                     [&] { socket.write("GET /body HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"); });
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] {
        for (qint64 count; (count = socket.read(buffer.data(), buffer.size())) > 0;) {
            if (body >= 0) {
                body += count;
                continue;
            }
            head.append(buffer.constData(), count);
            if (const qsizetype end = head.indexOf("\r\n\r\n"); end >= 0) {
                body = head.size() - end - 4;
            }
        }
    });
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    socket.connectToHost(QHostAddress::LocalHost, port);
    loop.exec();
    return body;
}

/// Reads one response with a bare QNetworkAccessManager on this thread into one reused buffer
/// and drops it: what Qt's network stack delivers without a file or a thread of ours.
qint64 readWithManager(quint16 port) {
    QNetworkAccessManager manager;
    QEventLoop loop;
    QByteArray buffer(kChunk, Qt::Uninitialized);
    qint64 body = 0;
    const std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(bodyURL(port))));
    QObject::connect(reply.get(), &QNetworkReply::readyRead, [&] {
        for (qint64 count; (count = reply->read(buffer.data(), buffer.size())) > 0;) {
            body += count;
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    return body;
}

/// The ceilings the transfer is measured against: `read` takes the whole body from the server.
template <qint64 (*read)(quint16)> void BM_Ceiling(benchmark::State& state) {
    const qint64 size = state.range(0) * kMiB;
    const BodyServer server(size);
    if (server.port == 0) {
        state.SkipWithError("the loopback server could not listen");
        return;
    }
    for (auto _ : state) {
        if (read(server.port) != size) {
            state.SkipWithError("the reader did not receive the whole body");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * size);
}

/// The longest gap of the main loop with nothing else running: what the machine's own load
/// adds to the gaps measured during a transfer.
void BM_MainLoopAlone(benchmark::State& state) {
    qint64 longestGapMs = 0;
    for (auto _ : state) {
        QEventLoop loop;
        const LoopGapMeter gaps;
        QTimer::singleShot(500, &loop, &QEventLoop::quit);
        loop.exec();
        longestGapMs = std::max(longestGapMs, gaps.longestMs());
    }
    state.counters["longest_main_loop_gap_ms"] = double(longestGapMs);
}

/// Runs `program` with `arguments` to its end; whether it ended with exit code 0.
bool ranToSuccess(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // A benchmark's own main loop: the wait measures the program, nothing of ours runs meanwhile.
    return process.waitForFinished(600'000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

/// Downloads the body with curl into `path` and flushes that file to the disk with sync(1), as
/// `curl -o F && sync F` does; answers the wall time of both in seconds, or a negative number
/// when either failed.
double downloadWithCurlAndSync(const QString& curl, const QString& sync, const QUrl& url,
                               const QString& path) {
    QElapsedTimer elapsed;
    elapsed.start();
    const bool done = ranToSuccess(curl, {QStringLiteral("--silent"), QStringLiteral("--fail"),
                                          QStringLiteral("--output"), path, url.toString()}) &&
                      ranToSuccess(sync, {path});
    const double seconds = double(elapsed.nsecsElapsed()) / 1e9;
    return done ? seconds : -1;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

/// The transfer and curl followed by sync, turn about, on the same server and folder. The
/// benchmark's own time is the transfer's; the counters give both medians and their ratio.
void BM_DownloadFromLoopback(benchmark::State& state) {
    const qint64 size = state.range(0) * kMiB;
    const BodyServer server(size);
    if (server.port == 0) {
        state.SkipWithError("the loopback server could not listen");
        return;
    }
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty()) {
        state.SkipWithError("curl is not installed");
        return;
    }
    const QString sync = QStandardPaths::findExecutable(QStringLiteral("sync"));
    if (sync.isEmpty()) {
        state.SkipWithError("sync is not installed");
        return;
    }
    QTemporaryDir folder(QStringLiteral("/tmp/mivo-download-bench-XXXXXX"));
    SystemClock clock;
    NetworkHttpTransfer http(clock);
    const QUrl url = bodyURL(server.port);
    const QString curlPath = folder.filePath(QStringLiteral("curl.bin"));
    qint64 longestGapMs = 0;
    std::vector<double> ours;
    std::vector<double> theirs;
    for (auto _ : state) {
        const double curlSeconds = downloadWithCurlAndSync(curl, sync, url, curlPath);
        const bool curlComplete = curlSeconds >= 0 && holdsBody(curlPath, size);
        QFile::remove(curlPath);
        if (!curlComplete) {
            state.SkipWithError("curl and sync did not store the whole body");
            return;
        }
        QElapsedTimer elapsed;
        elapsed.start();
        const Transferred done = transfer(http, url, folder.path());
        const double seconds = double(elapsed.nsecsElapsed()) / 1e9;
        const bool complete = done.result.ending == HttpTransferResult::Ending::finished &&
                              done.result.httpStatus == 200 && !done.result.temporaryPath.isEmpty() &&
                              holdsBody(done.result.temporaryPath, size);
        QFile::remove(done.result.temporaryPath);
        if (!complete) {
            state.SkipWithError("the stored file does not hold the whole body");
            return;
        }
        state.SetIterationTime(seconds);
        ours.push_back(seconds);
        theirs.push_back(curlSeconds);
        longestGapMs = std::max(longestGapMs, done.longestGapMs);
    }
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["median_ms"] = median(ours) * 1000;
    state.counters["curl_sync_median_ms"] = median(theirs) * 1000;
    state.counters["time_over_curl_sync"] = median(ours) / median(theirs);
    state.counters["longest_main_loop_gap_ms"] = double(longestGapMs);
}

BENCHMARK(BM_Ceiling<readWithSocket>)
    ->Name("BM_LoopbackServerToSocket")
    ->Arg(256)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ceiling<readWithManager>)
    ->Name("BM_LoopbackServerToNetworkAccessManager")
    ->Arg(256)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainLoopAlone)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// 256 MiB is the figure to read; 16 MiB is a quick check that it all works.
BENCHMARK(BM_DownloadFromLoopback)->Arg(16)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DownloadFromLoopback)->Arg(256)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace mivo

int main(int argc, char** argv) {
    // As the application's own start does.
    mivo::configureAllocatorForLongRunning();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
