// Downloads through the real HTTP transfer (its own worker thread, the body written into the
// folder) from a loopback server on a thread of its own. Reports the throughput and the longest
// gap of the main loop while the transfer ran; every run checks the stored file's size, so a
// transfer that did less than the whole body fails the benchmark instead of looking fast.
// Beside it, the ceilings: the same server read by a bare socket and by a bare
// QNetworkAccessManager (no file, no thread of ours), and the main loop's gaps with nothing
// running, which is what the machine's load alone adds.
#include "platform/linux/network_http_transfer.h"
#include "platform/linux/system_clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <memory>

namespace mivo {
namespace {

constexpr qint64 kMiB = 1 << 20;
constexpr qint64 kChunk = kMiB;
/// The server keeps at most this much queued on a socket.
constexpr qint64 kQueued = 4 * kMiB;

/// Serves `size` bytes to every GET, streamed as the socket drains. Lives on its own thread.
class BodyServer final : public QObject {
public:
    explicit BodyServer(qint64 size)
        : m_size(size)
        , m_chunk(kChunk, 'm') {}

    quint16 listen() {
        auto* server = new QTcpServer(this);
        if (!server->listen(QHostAddress::LocalHost)) {
            return 0;
        }
        connect(server, &QTcpServer::newConnection, this, [this, server] {
            while (QTcpSocket* socket = server->nextPendingConnection()) {
                serve(socket);
            }
        });
        return server->serverPort();
    }

private:
    void serve(QTcpSocket* socket) {
        auto sent = std::make_shared<qint64>(-1);
        auto request = std::make_shared<QByteArray>();
        const auto fill = [this, socket, sent] {
            while (*sent >= 0 && *sent < m_size && socket->bytesToWrite() < kQueued) {
                const qint64 count = std::min(kChunk, m_size - *sent);
                socket->write(m_chunk.constData(), count);
                *sent += count;
            }
            if (*sent == m_size && socket->bytesToWrite() == 0) {
                socket->disconnectFromHost();
            }
        };
        connect(socket, &QTcpSocket::readyRead, socket, [socket, sent, request, fill, this] {
            request->append(socket->readAll());
            if (*sent < 0 && request->contains("\r\n\r\n")) {
                socket->write(
                    "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                    QByteArray::number(m_size) + "\r\n\r\n");
                *sent = 0;
                fill();
            }
        });
        connect(socket, &QTcpSocket::bytesWritten, socket, fill);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    qint64 m_size;
    QByteArray m_chunk;
};

/// The loopback server on a thread of its own; `port` is 0 when it could not listen.
class ServerThread {
public:
    explicit ServerThread(qint64 size)
        : m_server(new BodyServer(size)) {
        m_server->moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
            m_server, [this] { port = m_server->listen(); }, Qt::BlockingQueuedConnection);
    }
    ~ServerThread() {
        QMetaObject::invokeMethod(m_server, &QObject::deleteLater);
        m_thread.quit();
        m_thread.wait();
    }
    ServerThread(const ServerThread&) = delete;
    ServerThread& operator=(const ServerThread&) = delete;

    quint16 port = 0;

private:
    QThread m_thread;
    BodyServer* m_server;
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
    const ServerThread server(size);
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

void BM_DownloadFromLoopback(benchmark::State& state) {
    const qint64 size = state.range(0) * kMiB;
    const ServerThread server(size);
    if (server.port == 0) {
        state.SkipWithError("the loopback server could not listen");
        return;
    }
    QTemporaryDir folder(QStringLiteral("/tmp/mivo-download-bench-XXXXXX"));
    SystemClock clock;
    NetworkHttpTransfer http(clock);
    const QUrl url = bodyURL(server.port);
    qint64 longestGapMs = 0;
    for (auto _ : state) {
        const Transferred done = transfer(http, url, folder.path());
        state.PauseTiming();
        const qint64 stored = QFileInfo(done.result.temporaryPath).size();
        const bool complete = done.result.ending == HttpTransferResult::Ending::finished &&
                              done.result.httpStatus == 200 && !done.result.temporaryPath.isEmpty() &&
                              stored == size;
        QFile::remove(done.result.temporaryPath);
        longestGapMs = std::max(longestGapMs, done.longestGapMs);
        state.ResumeTiming();
        if (!complete) {
            state.SkipWithError("the stored file does not hold the whole body");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * size);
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
BENCHMARK(BM_DownloadFromLoopback)
    ->Arg(16)
    ->Arg(256)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace mivo

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
