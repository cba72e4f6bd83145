#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace mivo {

/// Bytes received so far, the length the server announced and the name its response suggests
/// (Content-Disposition; empty for none).
struct HttpTransferProgress {
    qint64 receivedBytes = 0;
    std::optional<qint64> expectedBytes;
    QString suggestedFileName;
};

/// How one transfer ended.
struct HttpTransferResult {
    enum class Ending {
        /// The server answered and the whole body was received.
        finished,
        /// `cancel` was called.
        cancelled,
        /// The transfer ran past its time limit, or received nothing for its idle limit.
        timedOut,
        /// The request failed (no connection, a refused redirect, a broken body ...).
        failed,
        /// The body could not be written (a full disk, a quota); `errorCode` is the errno.
        writeFailed,
    };
    Ending ending = Ending::failed;
    /// The final response's status; 0 without an HTTP response.
    int httpStatus = 0;
    /// The URL the final response came from, after the redirects that were followed; empty
    /// when the transfer never started.
    QUrl finalURL;
    /// Its MIME type without parameters; empty when it named none.
    QString mimeType;
    std::optional<qint64> expectedBytes;
    /// The name the response suggests (Content-Disposition); empty for none.
    QString suggestedFileName;
    /// Only for a finished transfer with a status from 200 to 299: the body, in the request's
    /// temporary file. Every other end leaves no file.
    QString temporaryPath;
    qint64 receivedBytes = 0;
    /// For `failed` and `writeFailed`: what failed, as a domain ("QNetworkReply", "POSIX")
    /// and a code, never a message (which may hold the URL).
    QString errorDomain;
    qint64 errorCode = 0;
};

/// One running transfer.
class HttpTransferHandle {
public:
    virtual ~HttpTransferHandle() = default;
    /// Ends the transfer as `cancelled` (unless it already ended). Main thread.
    virtual void cancel() = 0;
};

/// HTTP(S) downloads: one GET whose body streams into a new file in a chosen folder. Each
/// transfer has its own session: no cache, no stored cookies or credentials; redirects are
/// followed, never to a less safe scheme. Calls and callbacks are on the main thread; the
/// network and the file writes are not.
class HttpTransfer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    struct Request {
        QUrl url;
        /// The folder that receives the body's temporary file.
        QString folder;
        /// The limit of the whole transfer; the idle limit is the smaller of this and 60 s.
        std::chrono::seconds timeout{60};
        /// The body's temporary file, made new in `folder`; empty: a ".mivo-download-<UUID>"
        /// drawn there.
        QString temporaryPath{};
    };

    /// Starts `request`. `progress` is called now and then while the body arrives;
    /// `completion` exactly once, after the last progress.
    virtual std::shared_ptr<HttpTransferHandle> start(Request request,
                                                      std::function<void(HttpTransferProgress)> progress,
                                                      std::function<void(HttpTransferResult)> completion) = 0;
};

/// The file name a Content-Disposition header suggests: `filename*` (RFC 5987, UTF-8 or
/// ISO-8859-1) over `filename`; empty for none. Not cleaned: callers make it safe.
QString contentDispositionFileName(const QByteArray& header);
/// A Content-Type value without its parameters, in lower case.
QString mimeTypeWithoutParameters(const QByteArray& contentType);

} // namespace mivo
