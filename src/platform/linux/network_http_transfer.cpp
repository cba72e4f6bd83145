#include "platform/linux/network_http_transfer.h"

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
#include <fcntl.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcHttpTransfer, "mivo.platform.http")

namespace mivo {

namespace {

using namespace std::chrono_literals;
using Ending = HttpTransferResult::Ending;

constexpr auto kIdleLimit = 60s;
constexpr qint64 kProgressIntervalMs = 100;
/// What one read of the body takes from the reply, and so one write to the file.
constexpr qint64 kChunkBytes = 256 * 1024;
/// The most the reply holds unread; beyond it Qt stops reading the socket, so a disk slower
/// than the network slows the sender through TCP instead of filling memory.
constexpr qint64 kReadBufferBytes = 4 * 1024 * 1024;

qint64 writeWithWrite(int fd, const char* data, qint64 size) { return ::write(fd, data, size_t(size)); }

/// Whether the reply's error only reports the server's HTTP status (4xx, 5xx), which the caller
/// judges, rather than a failed transfer.
bool isHttpAnswer(int error, int status) {
    return status >= 400 &&
           ((error >= QNetworkReply::ContentAccessDenied && error < QNetworkReply::ProtocolUnknownError) ||
            (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError));
}

/// One transfer. The worker thread owns the reply, the file and the counters; `ending` is
/// what the main thread asked for (cancel, time-out) before the worker noticed.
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

    // Worker thread only.
    QNetworkAccessManager* manager = nullptr;
    QNetworkReply* reply = nullptr;
    int fd = -1;
    QString temporaryPath;
    qint64 received = 0;
    int writeError = 0;
    QElapsedTimer sinceProgress;
    /// Every read of the body lands here: no allocation per chunk.
    QByteArray buffer;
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
    if (transfer->writeError != 0) {
        result.ending = Ending::writeFailed;
        result.errorDomain = QStringLiteral("POSIX");
        result.errorCode = transfer->writeError;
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
    const bool keep = result.ending == Ending::finished && result.httpStatus >= 200 &&
                      result.httpStatus < 300 && ::fsync(transfer->fd) == 0 &&
                      ::close(std::exchange(transfer->fd, -1)) == 0;
    if (keep) {
        result.temporaryPath = transfer->temporaryPath;
        transfer->temporaryPath.clear();
    } else if (result.ending == Ending::finished && result.httpStatus >= 200 && result.httpStatus < 300) {
        result.ending = Ending::writeFailed;
        result.errorDomain = QStringLiteral("POSIX");
        result.errorCode = errno;
    }
    removeTemporary(*transfer);
    reply->deleteLater();
    transfer->manager->deleteLater();
    transfer->reply = nullptr;
    transfer->manager = nullptr;
    deliver(transfer, std::move(result));
}

/// Writes all of `size` bytes at `data` to the transfer's file; false (with `writeError` set)
/// when the writer fails.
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

/// Moves what the reply holds into the file, one buffer at a time.
void drain(const std::shared_ptr<Transfer>& transfer) {
    QNetworkReply* reply = transfer->reply;
    if (!reply->isOpen() || transfer->writeError != 0) {
        return; // aborted: nothing more to read
    }
    const qint64 before = transfer->received;
    for (qint64 count; (count = reply->read(transfer->buffer.data(), transfer->buffer.size())) > 0;) {
        if (!writeAll(*transfer, transfer->buffer.constData(), count)) {
            reply->abort();
            return;
        }
        transfer->received += count;
    }
    if (transfer->received == before) {
        return;
    }
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    const std::optional<qint64> expected =
        length.isValid() && length.toLongLong() >= 1 ? std::optional(length.toLongLong()) : std::nullopt;
    const bool complete = expected && transfer->received >= *expected;
    if (!complete && transfer->sinceProgress.isValid() &&
        transfer->sinceProgress.elapsed() < kProgressIntervalMs) {
        return;
    }
    transfer->sinceProgress.start();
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
    transfer->buffer.resize(kChunkBytes);
    QObject::connect(transfer->reply, &QNetworkReply::readyRead, transfer->manager,
                     [transfer] { drain(transfer); });
    QObject::connect(transfer->reply, &QNetworkReply::finished, transfer->manager, [transfer] {
        drain(transfer);
        finishOnWorker(transfer);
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
}

NetworkHttpTransfer::~NetworkHttpTransfer() {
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
