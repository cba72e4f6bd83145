#include "platform/linux/network_http_transfer.h"

#include "platform/freed_memory.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUuid>
#include <atomic>
#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <unistd.h>
#include <vector>

Q_LOGGING_CATEGORY(lcHttpTransfer, "mivo.platform.http")

namespace mivo {

namespace {

using namespace std::chrono_literals;
using Ending = HttpTransferResult::Ending;

constexpr auto kIdleLimit = 60s;
constexpr qint64 kProgressIntervalMs = 100;
/// One chunk of the body, and so the most that one write to the file takes.
constexpr qint64 kChunkBytes = 1024 * 1024;
/// The chunks on their way from the reply to the file. When all are waiting for the disk, the
/// reply is no longer read, Qt stops reading the socket once the reply holds kReadBufferBytes,
/// and a disk slower than the network slows the sender through TCP instead of filling memory.
constexpr int kChunkCount = 8;
/// The most the reply holds unread.
constexpr qint64 kReadBufferBytes = 4 * 1024 * 1024;

qint64 writeWithWrite(int fd, const char* data, qint64 size) { return ::write(fd, data, size_t(size)); }

/// Whether the reply's error only reports the server's HTTP status (4xx, 5xx), which the caller
/// judges, rather than a failed transfer.
bool isHttpAnswer(int error, int status) {
    return status >= 400 &&
           ((error >= QNetworkReply::ContentAccessDenied && error < QNetworkReply::ProtocolUnknownError) ||
            (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError));
}

/// One transfer. The worker thread owns the reply and the counters, the writer thread the
/// file's writes; `requestedEnding` is what the main thread asked for (cancel, time-out)
/// before the worker noticed. The body goes from the reply into chunks, which the writer
/// writes and hands back: the worker only copies out of the reply, so Qt's network thread
/// refills it while the disk is busy.
struct Transfer {
    HttpTransfer::Request request;
    std::function<void(HttpTransferProgress)> progress;
    std::function<void(HttpTransferResult)> completion;
    NetworkHttpTransfer::Writer writer;
    QPointer<QObject> mainContext;
    QObject* worker = nullptr;

    std::atomic<int> requestedEnding{-1};
    bool completed = false; // main thread
    ClockTimer totalLimit;  // main thread

    QObject* writerContext = nullptr;
    int fd = -1; // opened and closed by the worker, written by the writer in between

    // Worker thread only.
    QNetworkAccessManager* manager = nullptr;
    QNetworkReply* reply = nullptr;
    QString temporaryPath;
    qint64 received = 0;
    bool replyFinished = false;
    bool pipeClosed = false;
    QElapsedTimer sinceProgress;
    qint64 reported = -1; ///< The count of the last progress report.

    // Shared by the worker and the writer, under `mutex`.
    std::mutex mutex;
    /// Chunks free to fill, made as they are first needed, at most kChunkCount in all.
    std::vector<QByteArray> spare;
    int chunksMade = 0;
    /// Filled chunks and their lengths, in body order.
    std::deque<std::pair<QByteArray, qint64>> filled;
    bool writerScheduled = false;
    /// Whether the worker found no free chunk and waits for the writer to hand one back.
    bool workerStarved = false;
    /// Whether the worker has handed over the whole body (or gave up on it).
    bool closed = false;
    /// Whether the file is to be flushed to the disk once the last chunk is written.
    bool syncAtEnd = false;

    /// The errno of the first failed write; 0 while every write succeeded. Set by the writer.
    std::atomic<int> writeError{0};
    /// The errno of the flush at the end; 0 when it succeeded. Set by the writer before it
    /// hands the transfer back to the worker.
    int syncError = 0;
};

class Handle final : public HttpTransferHandle {
public:
    explicit Handle(std::shared_ptr<Transfer> transfer)
        : m_transfer(std::move(transfer)) {}
    void cancel() override;
    static void end(const std::shared_ptr<Transfer>& transfer, Ending ending);

private:
    std::shared_ptr<Transfer> m_transfer;
};

/// Hands `result` to the main thread; the first result of a transfer counts.
void deliver(const std::shared_ptr<Transfer>& transfer, HttpTransferResult result) {
    QMetaObject::invokeMethod(
        transfer->mainContext.data(),
        [transfer, result = std::move(result)] {
            if (transfer->completed) {
                return;
            }
            transfer->completed = true;
            transfer->totalLimit.stop();
            transfer->completion(result);
        },
        Qt::QueuedConnection);
}

void removeTemporary(Transfer& transfer) {
    if (transfer.fd >= 0) {
        ::close(transfer.fd);
        transfer.fd = -1;
    }
    if (!transfer.temporaryPath.isEmpty()) {
        ::unlink(QFile::encodeName(transfer.temporaryPath).constData());
        transfer.temporaryPath.clear();
    }
}

/// Reports the transfer once the writer has written (or dropped) every chunk. Worker thread.
void finishOnWorker(const std::shared_ptr<Transfer>& transfer) {
    QNetworkReply* reply = transfer->reply;
    HttpTransferResult result;
    result.receivedBytes = transfer->received;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    result.httpStatus = status.isValid() ? status.toInt() : 0;
    // After the redirects the reply followed.
    result.finalURL = reply->url();
    result.mimeType = mimeTypeWithoutParameters(reply->rawHeader("Content-Type"));
    result.suggestedFileName = contentDispositionFileName(reply->rawHeader("Content-Disposition"));
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() >= 1) {
        result.expectedBytes = length.toLongLong();
    }
    const int requested = transfer->requestedEnding.load();
    if (transfer->writeError.load() != 0) {
        result.ending = Ending::writeFailed;
        result.errorDomain = QStringLiteral("POSIX");
        result.errorCode = transfer->writeError.load();
    } else if (requested >= 0) {
        result.ending = Ending(requested);
    } else if (reply->error() == QNetworkReply::OperationCanceledError ||
               reply->error() == QNetworkReply::TimeoutError) {
        // Every end of ours names its reason first: an abort without one is the idle limit
        // (no byte within it), which is the configured time-out or a shorter one.
        result.ending = Ending::timedOut;
    } else if (const int code = reply->error();
               code != QNetworkReply::NoError && !isHttpAnswer(code, result.httpStatus)) {
        // No answer, a refused redirect, or a body that broke off.
        result.ending = Ending::failed;
        result.errorDomain = QStringLiteral("QNetworkReply");
        result.errorCode = code;
    } else {
        result.ending = Ending::finished;
    }
    const bool success =
        result.ending == Ending::finished && result.httpStatus >= 200 && result.httpStatus < 300;
    int closeError = 0;
    if (success && transfer->syncError == 0 && ::close(std::exchange(transfer->fd, -1)) != 0) {
        closeError = errno;
    }
    if (success && transfer->syncError == 0 && closeError == 0) {
        result.temporaryPath = transfer->temporaryPath;
        transfer->temporaryPath.clear();
    } else if (success) {
        result.ending = Ending::writeFailed;
        result.errorDomain = QStringLiteral("POSIX");
        result.errorCode = transfer->syncError != 0 ? transfer->syncError : closeError;
    }
    removeTemporary(*transfer);
    reply->deleteLater();
    transfer->manager->deleteLater();
    transfer->reply = nullptr;
    transfer->manager = nullptr;
    {
        const std::scoped_lock lock(transfer->mutex);
        transfer->spare.clear();
        transfer->spare.shrink_to_fit();
    }
    // Once the reply and the manager are gone (their deletions are queued first): the body's
    // buffers on every thread are freed, and a long-running process keeps none of them.
    QMetaObject::invokeMethod(transfer->worker, &returnFreedMemory, Qt::QueuedConnection);
    deliver(transfer, std::move(result));
}

/// Writes all of `size` bytes at `data` to the transfer's file; false (with `writeError` set)
/// when the writer fails. Writer thread.
bool writeAll(Transfer& transfer, const char* data, qint64 size) {
    while (size > 0) {
        const qint64 written = transfer.writer(transfer.fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            transfer.writeError = errno;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

void drain(const std::shared_ptr<Transfer>& transfer);

/// Writes the filled chunks until none is left, handing each back as it is written; after the
/// last one of a closed transfer, flushes the file when asked and hands the transfer back to
/// the worker. Writer thread. Nothing is written after a failed write or an end that the main
/// thread asked for: those leave no file.
void writeFilled(const std::shared_ptr<Transfer>& transfer) {
    for (;;) {
        std::unique_lock lock(transfer->mutex);
        if (transfer->filled.empty()) {
            transfer->writerScheduled = false;
            const bool ended = transfer->closed;
            const bool sync = transfer->syncAtEnd && transfer->writeError.load() == 0;
            lock.unlock();
            if (ended) {
                transfer->syncError = sync && ::fsync(transfer->fd) != 0 ? errno : 0;
                QMetaObject::invokeMethod(
                    transfer->worker, [transfer] { finishOnWorker(transfer); }, Qt::QueuedConnection);
            }
            return;
        }
        auto [chunk, size] = std::move(transfer->filled.front());
        transfer->filled.pop_front();
        lock.unlock();
        const bool wanted = transfer->writeError.load() == 0 && transfer->requestedEnding.load() < 0;
        if (wanted && !writeAll(*transfer, chunk.constData(), size)) {
            QMetaObject::invokeMethod(
                transfer->worker,
                [transfer] {
                    if (transfer->reply) {
                        transfer->reply->abort();
                    }
                },
                Qt::QueuedConnection);
        }
        lock.lock();
        transfer->spare.push_back(std::move(chunk));
        const bool wake = std::exchange(transfer->workerStarved, false);
        lock.unlock();
        if (wake) {
            QMetaObject::invokeMethod(
                transfer->worker, [transfer] { drain(transfer); }, Qt::QueuedConnection);
        }
    }
}

/// Queues `chunk` (its first `size` bytes) for the writer, or with no chunk, tells it that the
/// body is complete. Worker thread.
void handToWriter(const std::shared_ptr<Transfer>& transfer, std::optional<QByteArray> chunk, qint64 size,
                  bool sync = false) {
    std::unique_lock lock(transfer->mutex);
    if (chunk) {
        transfer->filled.emplace_back(std::move(*chunk), size);
    } else {
        transfer->closed = true;
        transfer->syncAtEnd = sync;
    }
    if (std::exchange(transfer->writerScheduled, true)) {
        return;
    }
    lock.unlock();
    QMetaObject::invokeMethod(
        transfer->writerContext, [transfer] { writeFilled(transfer); }, Qt::QueuedConnection);
}

/// A chunk free to fill; none when all are with the writer, which then wakes the worker when it
/// hands one back.
std::optional<QByteArray> spareChunk(Transfer& transfer) {
    const std::scoped_lock lock(transfer.mutex);
    if (!transfer.spare.empty()) {
        QByteArray chunk = std::move(transfer.spare.back());
        transfer.spare.pop_back();
        return chunk;
    }
    if (transfer.chunksMade < kChunkCount) {
        ++transfer.chunksMade;
        return QByteArray(kChunkBytes, Qt::Uninitialized);
    }
    transfer.workerStarved = true;
    return std::nullopt;
}

/// Reads more of the reply into the last chunk waiting for the writer, when it has room: a few
/// chunks hold the most they can however little each read brings. False when there is no such
/// chunk. Worker thread.
bool topUpLastChunk(Transfer& transfer, QNetworkReply& reply) {
    const std::scoped_lock lock(transfer.mutex);
    if (transfer.filled.empty() || transfer.filled.back().second == transfer.filled.back().first.size()) {
        return false;
    }
    auto& [chunk, size] = transfer.filled.back();
    const qint64 count = reply.read(chunk.data() + size, chunk.size() - size);
    if (count <= 0) {
        return false;
    }
    size += count;
    transfer.received += count;
    return true;
}

/// Whether every chunk there may be is made and full: nothing more is read until the writer
/// hands one back. Worker thread.
bool everyChunkFull(Transfer& transfer) {
    const std::scoped_lock lock(transfer.mutex);
    return transfer.spare.empty() && transfer.chunksMade == kChunkCount &&
           (transfer.filled.empty() || transfer.filled.back().second == transfer.filled.back().first.size());
}

/// Moves what the reply holds into chunks for the writer while there are free ones; once the
/// reply has finished and holds nothing more, closes the body. Worker thread.
void drain(const std::shared_ptr<Transfer>& transfer) {
    QNetworkReply* reply = transfer->reply;
    if (reply == nullptr || transfer->pipeClosed) {
        return;
    }
    const qint64 before = transfer->received;
    // An aborted reply is closed: nothing more to read.
    const bool readable = reply->isOpen() && transfer->writeError.load() == 0;
    bool waitsForDisk = false;
    while (readable && reply->bytesAvailable() > 0) {
        if (topUpLastChunk(*transfer, *reply)) {
            continue;
        }
        std::optional<QByteArray> chunk = spareChunk(*transfer);
        if (!chunk) {
            waitsForDisk = true;
            break;
        }
        const qint64 count = reply->read(chunk->data(), chunk->size());
        if (count <= 0) {
            const std::scoped_lock lock(transfer->mutex);
            transfer->spare.push_back(std::move(*chunk));
            break;
        }
        transfer->received += count;
        handToWriter(transfer, std::move(chunk), count);
    }
    // The reply may run dry just as the last chunk is filled.
    if (!waitsForDisk && readable && everyChunkFull(*transfer)) {
        waitsForDisk = true;
    }
    if (transfer->replyFinished && (!readable || reply->bytesAvailable() <= 0)) {
        transfer->pipeClosed = true;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Only a body that is kept is flushed to the disk.
        const bool sync = reply->error() == QNetworkReply::NoError && status >= 200 && status < 300 &&
                          transfer->requestedEnding.load() < 0;
        handToWriter(transfer, std::nullopt, 0, sync);
    }
    // A call that finds every chunk waiting for the disk may read nothing: the count the reading
    // paused at is still reported, if the call that reached it left it unreported.
    if (transfer->received == before && !(waitsForDisk && transfer->reported != transfer->received)) {
        return;
    }
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    const std::optional<qint64> expected =
        length.isValid() && length.toLongLong() >= 1 ? std::optional(length.toLongLong()) : std::nullopt;
    const bool complete = expected && transfer->received >= *expected;
    // The count where the reading pauses for the disk is reported at once: nothing reads on
    // until the writer frees a chunk.
    if (!complete && !waitsForDisk && transfer->sinceProgress.isValid() &&
        transfer->sinceProgress.elapsed() < kProgressIntervalMs) {
        return;
    }
    transfer->sinceProgress.start();
    transfer->reported = transfer->received;
    const HttpTransferProgress progress{transfer->received, expected,
                                        contentDispositionFileName(reply->rawHeader("Content-Disposition"))};
    QMetaObject::invokeMethod(
        transfer->mainContext.data(),
        [transfer, progress] {
            if (!transfer->completed && transfer->progress) {
                transfer->progress(progress);
            }
        },
        Qt::QueuedConnection);
}

void beginOnWorker(const std::shared_ptr<Transfer>& transfer) {
    if (transfer->requestedEnding.load() >= 0) {
        HttpTransferResult result;
        result.ending = Ending(transfer->requestedEnding.load());
        deliver(transfer, result);
        return;
    }
    transfer->temporaryPath =
        !transfer->request.temporaryPath.isEmpty()
            ? transfer->request.temporaryPath
            : QDir(transfer->request.folder)
                  .filePath(QStringLiteral(".mivo-download-") +
                            QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    transfer->fd = ::open(QFile::encodeName(transfer->temporaryPath).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (transfer->fd < 0) {
        HttpTransferResult result;
        result.ending = Ending::writeFailed;
        result.errorDomain = QStringLiteral("POSIX");
        result.errorCode = errno;
        transfer->temporaryPath.clear();
        deliver(transfer, result);
        return;
    }
    transfer->manager = new QNetworkAccessManager(transfer->worker);
    transfer->manager->setCookieJar(new QNetworkCookieJar(transfer->manager));
    QNetworkRequest request(transfer->request.url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(
        int(std::chrono::milliseconds(std::min<std::chrono::seconds>(kIdleLimit, transfer->request.timeout))
                .count()));
    transfer->reply = transfer->manager->get(request);
    transfer->reply->setReadBufferSize(kReadBufferBytes);
    QObject::connect(transfer->reply, &QNetworkReply::readyRead, transfer->manager,
                     [transfer] { drain(transfer); });
    QObject::connect(transfer->reply, &QNetworkReply::finished, transfer->manager, [transfer] {
        transfer->replyFinished = true;
        drain(transfer);
    });
}

void Handle::end(const std::shared_ptr<Transfer>& transfer, Ending ending) {
    int none = -1;
    if (!transfer->requestedEnding.compare_exchange_strong(none, int(ending))) {
        return;
    }
    QMetaObject::invokeMethod(
        transfer->worker,
        [transfer] {
            if (transfer->reply) {
                transfer->reply->abort();
            }
        },
        Qt::QueuedConnection);
}

void Handle::cancel() { end(m_transfer, Ending::cancelled); }

} // namespace

NetworkHttpTransfer::NetworkHttpTransfer(Clock& clock, Writer writer, QObject* parent)
    : HttpTransfer(parent)
    , m_clock(clock)
    , m_writer(writer ? std::move(writer) : Writer(&writeWithWrite)) {
    m_thread.setObjectName(QStringLiteral("http-transfer"));
    m_worker = new QObject;
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
    m_writerThread.setObjectName(QStringLiteral("http-writer"));
    m_writerContext.moveToThread(&m_writerThread);
    m_writerThread.start();
}

NetworkHttpTransfer::~NetworkHttpTransfer() {
    // The writer first: it hands its ends to the worker, which must still be there.
    m_writerThread.quit();
    m_writerThread.wait();
    m_thread.quit();
    m_thread.wait();
}

std::shared_ptr<HttpTransferHandle>
NetworkHttpTransfer::start(Request request, std::function<void(HttpTransferProgress)> progress,
                           std::function<void(HttpTransferResult)> completion) {
    auto transfer = std::make_shared<Transfer>();
    transfer->request = std::move(request);
    transfer->progress = std::move(progress);
    transfer->completion = std::move(completion);
    transfer->writer = m_writer;
    transfer->mainContext = this;
    transfer->worker = m_worker;
    transfer->writerContext = &m_writerContext;
    std::weak_ptr<Transfer> weak = transfer;
    transfer->totalLimit = m_clock.startTimer(transfer->request.timeout, [weak] {
        if (const auto alive = weak.lock()) {
            Handle::end(alive, Ending::timedOut);
        }
    });
    QMetaObject::invokeMethod(
        m_worker, [transfer] { beginOnWorker(transfer); }, Qt::QueuedConnection);
    return std::make_shared<Handle>(transfer);
}

} // namespace mivo
