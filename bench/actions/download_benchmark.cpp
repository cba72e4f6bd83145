// Downloads through the real HTTP transfer (its own worker thread, the body written into the
// folder) from a loopback server on a thread of its own. Reports the throughput and the longest
// gap of the main loop while the transfer ran; every run checks the stored file's size, so a
// transfer that did less than the whole body fails the benchmark instead of looking fast.
#include "platform/linux/network_http_transfer.h"
#include "platform/linux/system_clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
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

struct Transferred {
    HttpTransferResult result;
    qint64 longestGapMs = 0;
};

Transferred transfer(NetworkHttpTransfer& http, const QUrl& url, const QString& folder) {
    Transferred done;
    bool finished = false;
    QEventLoop loop;
    QElapsedTimer sinceTick;
    sinceTick.start();
    // The main loop's own pulse: any wait longer than a few ticks is time it could not run.
    QTimer pulse;
    pulse.setInterval(5);
    QObject::connect(&pulse, &QTimer::timeout,
                     [&] { done.longestGapMs = std::max(done.longestGapMs, sinceTick.restart()); });
    pulse.start();
    const auto handle =
        http.start({url, folder, std::chrono::seconds(600)}, {}, [&](HttpTransferResult result) {
            done.result = std::move(result);
            finished = true;
            loop.quit();
        });
    if (!finished) {
        loop.exec();
    }
    return done;
}

void BM_DownloadFromLoopback(benchmark::State& state) {
    const qint64 size = state.range(0) * kMiB;
    QThread thread;
    auto* server = new BodyServer(size);
    server->moveToThread(&thread);
    thread.start();
    quint16 port = 0;
    QMetaObject::invokeMethod(
        server, [&] { port = server->listen(); }, Qt::BlockingQueuedConnection);
    const auto stop = qScopeGuard([&] {
        QMetaObject::invokeMethod(server, &QObject::deleteLater);
        thread.quit();
        thread.wait();
    });
    if (port == 0) {
        state.SkipWithError("the loopback server could not listen");
        return;
    }
    QTemporaryDir folder(QStringLiteral("/tmp/mivo-download-bench-XXXXXX"));
    SystemClock clock;
    NetworkHttpTransfer http(clock);
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/body").arg(port));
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
