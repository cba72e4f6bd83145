#include "download_test_support.h"
#include "platform/linux/network_http_transfer.h"
#include "platform/linux/system_clock.h"
#include "platform/sim/simulated_script_host.h"

#include <QFileInfo>
#include <QPointer>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace mivo {
namespace {

using namespace test;

/// A loopback HTTP server with a few fixed paths.
class LoopbackServer final : public QObject {
public:
    LoopbackServer() {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
            }
        });
    }

    /// The body of "/large", streamed as the socket drains.
    static constexpr qint64 kLargeBody = qint64(64) << 20;

    QString url(const char* path) const {
        return QStringLiteral("http://127.0.0.1:%1%2")
            .arg(m_server.serverPort())
            .arg(QString::fromLatin1(path));
    }

    /// The body of "/paced", which comes as the test sends it.
    static constexpr qint64 kPacedBody = qint64(16) << 20;
    bool pacedAsked() const { return !m_paced.isNull(); }
    void sendPaced(const QByteArray& part) { m_paced->write(part); }

    /// How much of "/large" has been queued so far: at most one chunk beyond what the kernel took.
    qint64 largeQueued() const { return m_queued; }

    /// "/large" comes in chunks of this size, each headed by its index.
    static constexpr qint64 kLargeChunk = 256 * 1024;
    static QByteArray largeChunk(qint64 index) {
        QByteArray chunk(kLargeChunk, 'l');
        std::memcpy(chunk.data(), &index, sizeof index);
        return chunk;
    }

private:
    void answer(QTcpSocket* socket) {
        const QByteArray request = socket->readAll();
        const QByteArray path = request.split(' ').value(1);
        QByteArray reply;
        if (path == "/named") {
            reply = "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\n"
                    "Content-Disposition: attachment; filename=\"a/b:c\"\r\nContent-Length: 5\r\n\r\nhello";
        } else if (path == "/missing") {
            reply = "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone";
        } else if (path == "/redirect") {
            reply = "HTTP/1.1 302 Found\r\nLocation: ftp://127.0.0.1/x\r\nContent-Length: 0\r\n\r\n";
        } else if (path == "/r/3") {
            reply = "HTTP/1.1 302 Found\r\nLocation: /r/2\r\nContent-Length: 0\r\n\r\n";
        } else if (path == "/r/2") {
            reply =
                "HTTP/1.1 301 Moved Permanently\r\nLocation: /files/good.bin\r\nContent-Length: 0\r\n\r\n";
        } else if (path == "/files/good.bin") {
            reply = "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\ngood";
        } else if (path == "/stall") {
            reply = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nten bytes.";
        } else if (path == "/large") {
            stream(socket);
            return;
        } else if (path == "/paced") {
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(kPacedBody) +
                          "\r\n\r\n");
            m_paced = socket;
            return;
        } else if (path == "/big") {
            const QByteArray body(1 << 20, 'x');
            reply =
                "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        }
        socket->write(reply);
        if (path != "/stall") {
            socket->disconnectFromHost();
        }
    }

    /// Sends "/large" a chunk at a time, each once the last has gone to the kernel.
    void stream(QTcpSocket* socket) {
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(kLargeBody) + "\r\n\r\n");
        const auto fill = [this, socket] {
            if (socket->bytesToWrite() == 0 && m_queued < kLargeBody) {
                socket->write(largeChunk(m_queued / kLargeChunk));
                m_queued += kLargeChunk;
            }
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, fill);
        fill();
    }

    QTcpServer m_server;
    qint64 m_queued = 0;
    QPointer<QTcpSocket> m_paced;
};

class DownloadURLSystemTest : public ::testing::Test {
public:
    SystemClock clock;
    SimulatedScriptHost scripts{clock};
    RuleComponentCatalog catalog{{}, clock};
    CancellationSource cancellation;
    QTemporaryDir dir;
    RecordingToasts toasts;
    LoopbackServer server;
    std::shared_ptr<FileSystem> files =
        std::make_shared<LocalFileSystem>(std::make_shared<RuleActionProcessRunner>(clock, scripts));

    FilesystemRunEnd download(NetworkHttpTransfer& http, const char* path, qint64 timeout = 10) {
        DownloadURLActionHandler handler{http, clock, files, &toasts};
        return runHandler(*this, handler, downloadValues(server.url(path), dir.path(), timeout),
                          std::chrono::milliseconds(20000));
    }
};

TEST_F(DownloadURLSystemTest, TheRealTransferStoresSuccessAndLeavesNothingOtherwise) {
    NetworkHttpTransfer http(clock);
    const FilesystemRunEnd named = download(http, "/named");
    ASSERT_TRUE(named.result);
    EXPECT_EQ(named.result->outcome.reason().code, QStringLiteral("url_download_completed"));
    EXPECT_EQ(folderNames(dir.path()), QStringList{QStringLiteral("b-c")});
    EXPECT_EQ(loggedAt(named.result->logDetails, QStringLiteral("return.mimeType")),
              V::string(QStringLiteral("text/plain")));
    QFile stored(dir.filePath(QStringLiteral("b-c")));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), "hello");
    EXPECT_FALSE(stored.permissions() &
                 (QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther));
    stored.remove();

    struct Case {
        const char* path;
        qint64 timeout;
        const char* code;
        const char* message;
    };
    for (const Case& c :
         {Case{"/missing", 10, "download_url_http_failure", "The server returned HTTP status 404."},
          // A redirect to another scheme is refused: the request fails.
          Case{"/redirect", 10, "download_url_request_failed", "The download request failed."},
          Case{"/stall", 2, "download_url_timed_out", "The download timed out after 2 seconds."}}) {
        SCOPED_TRACE(c.path);
        const FilesystemRunEnd end = download(http, c.path, c.timeout);
        ASSERT_TRUE(end.result);
        ASSERT_TRUE(end.result->outcome.error());
        EXPECT_EQ(end.result->outcome.error()->stableCode, QString::fromLatin1(c.code));
        EXPECT_EQ(end.result->outcome.error()->message, QString::fromLatin1(c.message));
        EXPECT_EQ(end.result->outcome.continuation(), RuleActionOutcome::FailureContinuation::stopFlow);
        EXPECT_TRUE(folderNames(dir.path()).isEmpty()) << folderNames(dir.path()).join(u' ').toStdString();
    }
}

TEST_F(DownloadURLSystemTest, ARedirectedDownloadIsNamedAfterWhereTheRedirectsEnded) {
    NetworkHttpTransfer http(clock);
    const FilesystemRunEnd end = download(http, "/r/3");
    ASSERT_TRUE(end.result);
    EXPECT_EQ(end.result->outcome.reason().code, QStringLiteral("url_download_completed"));
    EXPECT_EQ(folderNames(dir.path()), QStringList{QStringLiteral("good.bin")});
    EXPECT_EQ(*end.result->outputs.at(QStringLiteral("action.download-url.file-path")).asString(),
              dir.filePath(QStringLiteral("good.bin")));
}

TEST_F(DownloadURLSystemTest, AFullDiskEndsTheTransferWithoutAnyFile) {
    NetworkHttpTransfer http(clock, [](int, const char*, qint64) -> qint64 {
        errno = ENOSPC;
        return -1;
    });
    const FilesystemRunEnd end = download(http, "/big");
    ASSERT_TRUE(end.result);
    EXPECT_EQ(end.result->outcome.error()->stableCode, QStringLiteral("download_url_request_failed"));
    EXPECT_TRUE(folderNames(dir.path()).isEmpty()) << folderNames(dir.path()).join(u' ').toStdString();
}

TEST_F(DownloadURLSystemTest, AStopFromTheToastEndsTheRealTransfer) {
    NetworkHttpTransfer http(clock);
    DownloadURLActionHandler handler{http, clock, files, &toasts};
    RuleActionContext context{.catalog = catalog};
    context.configuration = RuleTypedConfiguration{downloadValues(server.url("/stall"), dir.path(), 30)};
    TaskProbe<RuleActionExecutionResult> running(handler.execute(std::move(context)));
    ASSERT_TRUE(test::detail::spinUntil([&] { return !toasts.shown.isEmpty(); }, 5000ms));
    toasts.download(0).stop();
    ASSERT_TRUE(test::detail::spinUntil([&] { return running.done(); }, 5000ms));
    ASSERT_FALSE(running.failed());
    EXPECT_EQ(running.value().outcome.reason().code, QStringLiteral("stopped_by_user"));
    EXPECT_TRUE(folderNames(dir.path()).isEmpty());
}

/// A real transfer into `folder` whose first write waits until the test lets it go: a disk that
/// stalls while the body keeps coming. Whatever the test does, the writer is let go before the
/// transfer's thread must end.
class StalledDiskTransfer {
public:
    StalledDiskTransfer(Clock& clock, const QString& url, const QString& folder)
        : m_http(clock, [this](int fd, const char* data, qint64 size) -> qint64 {
            if (writes++ == 0) {
                firstWrite = size;
            }
            m_open.acquire();
            m_open.release();
            return ::write(fd, data, size_t(size));
        }) {
        m_handle = m_http.start(
            {QUrl(url), folder, std::chrono::seconds(30)},
            [this](HttpTransferProgress progress) { received = progress.receivedBytes; },
            [this](HttpTransferResult done) { result = std::move(done); });
    }
    ~StalledDiskTransfer() { letGo(); }

    void letGo() {
        if (!std::exchange(m_letGo, true)) {
            m_open.release();
        }
    }

    std::atomic<int> writes = 0;
    /// The size of the first write, the one held.
    std::atomic<qint64> firstWrite = 0;
    /// The count of the last progress report.
    qint64 received = 0;
    std::optional<HttpTransferResult> result;

private:
    QSemaphore m_open;
    bool m_letGo = false;
    NetworkHttpTransfer m_http;
    std::shared_ptr<HttpTransferHandle> m_handle;
};

TEST_F(DownloadURLSystemTest, AStalledDiskWriteNeitherStopsTheReadingNorLetsItFillMemory) {
    // The body is far larger than the socket buffers on both sides.
    StalledDiskTransfer transfer(clock, server.url("/large"), dir.path());
    const std::atomic<int>& writes = transfer.writes;
    const qint64& received = transfer.received;
    std::optional<HttpTransferResult>& result = transfer.result;
    ASSERT_TRUE(test::detail::spinUntil([&] { return writes.load() > 0; }, 5000ms));
    // The network side goes on while the disk is busy: more of the body is read than the one
    // write holds.
    // (Bounded with room for a loaded machine: the held write keeps the disk side waiting.)
    EXPECT_TRUE(test::detail::spinUntil([&] { return received >= 4 << 20; }, 30000ms)) << received;
    EXPECT_EQ(writes.load(), 1);
    // But not without bound: unbounded, the whole body would be read into memory within a few
    // milliseconds.
    EXPECT_FALSE(test::detail::spinUntil(
        [&] { return server.largeQueued() >= LoopbackServer::kLargeBody * 3 / 4; }, 1000ms))
        << server.largeQueued();
    transfer.letGo();
    ASSERT_TRUE(test::detail::spinUntil([&] { return result.has_value(); }, 60000ms));
    EXPECT_EQ(result->ending, HttpTransferResult::Ending::finished);
    EXPECT_EQ(result->receivedBytes, LoopbackServer::kLargeBody);
    // Whole and in the order it came.
    QFile file(result->temporaryPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.size(), LoopbackServer::kLargeBody);
    for (qint64 index = 0; index * LoopbackServer::kLargeChunk < LoopbackServer::kLargeBody; ++index) {
        if (file.read(LoopbackServer::kLargeChunk) != LoopbackServer::largeChunk(index)) {
            ADD_FAILURE() << "chunk " << index << " differs";
            break;
        }
    }
    QFile::remove(result->temporaryPath);
}

TEST_F(DownloadURLSystemTest, TheCountWhereTheReadingWaitsForTheDiskIsReportedWhenTheReplyRunsDryThere) {
    StalledDiskTransfer transfer(clock, server.url("/paced"), dir.path());
    const qint64& received = transfer.received;
    std::optional<HttpTransferResult>& result = transfer.result;
    ASSERT_TRUE(test::detail::spinUntil([&] { return server.pacedAsked(); }, 5000ms));
    // One byte, which the writer takes and holds.
    server.sendPaced(QByteArray(1, 'p'));
    ASSERT_TRUE(test::detail::spinUntil([&] { return transfer.writes.load() > 0; }, 5000ms));
    ASSERT_EQ(transfer.firstWrite.load(), 1);
    // Exactly what the other seven chunks of 1 MiB hold: the reply runs dry as the last is
    // filled, within the progress interval of the report of the first byte.
    const qint64 paused = 1 + (qint64(7) << 20);
    server.sendPaced(QByteArray(paused - 1, 'p'));
    EXPECT_TRUE(test::detail::spinUntil([&] { return received == paused; }, 10000ms)) << received;

    transfer.letGo();
    server.sendPaced(QByteArray(LoopbackServer::kPacedBody - paused, 'p'));
    ASSERT_TRUE(test::detail::spinUntil([&] { return result.has_value(); }, 60000ms));
    EXPECT_EQ(result->ending, HttpTransferResult::Ending::finished);
    EXPECT_EQ(result->receivedBytes, LoopbackServer::kPacedBody);
    QFile::remove(result->temporaryPath);
}

} // namespace
} // namespace mivo
