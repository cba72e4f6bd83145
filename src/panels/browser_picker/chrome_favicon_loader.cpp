#include "panels/browser_picker/chrome_favicon_loader.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>

namespace mivo {

struct ChromeFaviconLoader::Job {
    QUrl favicon;
    CoroutineWaitList waitList;
    bool done = false;
    std::optional<QImage> result;
    /// The length of the body the image came from: its cost in the cache.
    qsizetype bodySize = 0;
    QPointer<QNetworkReply> reply;
    bool ready() const { return done; }
};

ChromeFaviconLoader::ChromeFaviconLoader(QObject* parent)
    : QObject(parent) {
    m_network.setTransferTimeout(transferTimeout);
    // No cookie jar is consulted (each request says Manual) and no cache is set: icon fetches
    // keep and send nothing of the user's.
    m_network.setCookieJar(nullptr);
}

ChromeFaviconLoader::~ChromeFaviconLoader() {
    *m_alive = false;
    const auto jobs = m_loading.values();
    for (const std::shared_ptr<Job>& job : jobs) {
        if (job->reply) {
            job->reply->abort();
        }
    }
    m_slots->waitList.wakeAll();
}

std::optional<QUrl> ChromeFaviconLoader::faviconURL(const QString& pageURL) {
    const QUrl page(pageURL.trimmed(), QUrl::StrictMode);
    if (!page.isValid()) {
        return std::nullopt;
    }
    const QString scheme = page.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        return std::nullopt;
    }
    if (page.host().isEmpty()) {
        return std::nullopt;
    }
    QUrl favicon;
    favicon.setScheme(scheme);
    favicon.setHost(page.host());
    // An explicit port stays, the scheme's default included.
    if (page.port() != -1) {
        favicon.setPort(page.port());
    }
    favicon.setPath(QStringLiteral("/favicon.ico"));
    if (!favicon.isValid()) {
        return std::nullopt;
    }
    return favicon;
}

std::optional<QImage> ChromeFaviconLoader::decodeImage(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // The size is read from the header, before anything is decoded.
    const QSize source = reader.size();
    if (!source.isValid() || source.isEmpty() || source.width() > sourceSideLimit ||
        source.height() > sourceSideLimit) {
        return std::nullopt;
    }
    if (std::max(source.width(), source.height()) > thumbnailSide) {
        reader.setScaledSize(source.scaled(thumbnailSide, thumbnailSide, Qt::KeepAspectRatio));
    }
    QImage image = reader.read();
    if (image.isNull()) {
        return std::nullopt;
    }
    // Shown 16 points square whatever its pixels.
    image.setDevicePixelRatio(qreal(std::max(image.width(), image.height())) / imageSide);
    return image;
}

QCoro::Task<std::optional<QImage>> ChromeFaviconLoader::image(QString pageURL) {
    const std::optional<QUrl> favicon = faviconURL(pageURL);
    if (!favicon) {
        co_return std::nullopt;
    }
    if (const auto cached = m_images.constFind(*favicon); cached != m_images.constEnd()) {
        m_imageOrder.removeOne(*favicon);
        m_imageOrder.append(*favicon);
        co_return cached->image;
    }
    if (m_failures.contains(*favicon)) {
        co_return std::nullopt;
    }
    std::shared_ptr<Job> job = m_loading.value(*favicon);
    if (!job) {
        job = std::make_shared<Job>();
        job->favicon = *favicon;
        m_loading.insert(*favicon, job);
        [[maybe_unused]] auto running = run(job);
    }
    CoroutineWaitAwaiter<Job> waiting(job, {});
    co_await waiting;
    // A copy: the pages of one site wait on one job, and a result given to co_return as it stands
    // would be moved to the first of them.
    const std::optional<QImage> result = job->result;
    co_return result;
}

QCoro::Task<void> ChromeFaviconLoader::run(std::shared_ptr<Job> job) {
    const std::shared_ptr<bool> alive = m_alive;
    if (m_activeRequests < requestSlots) {
        ++m_activeRequests;
    } else {
        // The slot is handed over by the release that wakes this job.
        ++m_waitingJobs;
        CoroutineWaitAwaiter<SlotState> waiting(m_slots, {});
        co_await waiting;
    }
    Outcome outcome = Outcome::abandoned;
    if (*alive) {
        outcome = co_await fetch(job->favicon, job);
    }
    if (*alive) {
        releaseRequestSlot();
        m_loading.remove(job->favicon);
        if (outcome == Outcome::failure) {
            storeFailure(job->favicon);
        } else if (outcome == Outcome::image && job->result) {
            storeImage(job->favicon, *job->result, job->bodySize);
        }
    } else {
        job->result.reset();
    }
    job->done = true;
    job->waitList.wakeAll();
}

QCoro::Task<ChromeFaviconLoader::Outcome> ChromeFaviconLoader::fetch(const QUrl& favicon,
                                                                     std::shared_ptr<Job> job) {
    const std::shared_ptr<bool> alive = m_alive;
    QNetworkRequest request(favicon);
    request.setRawHeader("Accept", "image/*");
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(transferTimeout);
    QNetworkReply* reply = m_network.get(request);
    job->reply = reply;

    struct Body {
        QByteArray bytes;
        bool refused = false;
    };
    auto body = std::make_shared<Body>();
    body->bytes.reserve(32768);
    const auto refuse = [reply, body] {
        if (!body->refused) {
            body->refused = true;
            reply->abort();
        }
    };
    const auto statusAccepted = [reply] {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        return status.isValid() && status.toInt() >= 200 && status.toInt() <= 299;
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [statusAccepted, refuse] {
        // A response that is not a success is refused before its body is read.
        if (!statusAccepted()) {
            refuse();
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, body, refuse] {
        if (body->refused) {
            return;
        }
        const QByteArray chunk = reply->readAll();
        if (body->bytes.size() + chunk.size() > bodyLimit) {
            refuse();
            return;
        }
        body->bytes.append(chunk);
    });
    if (!reply->isFinished()) {
        auto finished = qCoro(reply, &QNetworkReply::finished);
        co_await finished;
    }
    reply->deleteLater();
    if (!*alive) {
        co_return Outcome::abandoned;
    }
    if (!body->refused && reply->error() == QNetworkReply::NoError && statusAccepted()) {
        const QByteArray rest = reply->readAll();
        if (body->bytes.size() + rest.size() > bodyLimit) {
            body->refused = true;
        } else {
            body->bytes.append(rest);
        }
    } else {
        body->refused = true;
    }
    if (body->refused) {
        co_return Outcome::failure;
    }
    // Decoding is image work: off the main thread.
    const QByteArray bytes = std::move(body->bytes);
    job->bodySize = bytes.size();
    // Named: GCC 12 destroys a temporary's captures twice across the suspension.
    QFuture<std::optional<QImage>> decoding = QtConcurrent::run(&ChromeFaviconLoader::decodeImage, bytes);
    std::optional<QImage> decoded = co_await decoding;
    if (!*alive) {
        co_return Outcome::abandoned;
    }
    if (!decoded) {
        co_return Outcome::failure;
    }
    job->result = std::move(decoded);
    co_return Outcome::image;
}

void ChromeFaviconLoader::releaseRequestSlot() {
    // A waiting job takes the slot over; the count stays.
    if (m_waitingJobs > 0) {
        --m_waitingJobs;
        m_slots->waitList.wakeFirst();
        return;
    }
    --m_activeRequests;
}

void ChromeFaviconLoader::storeImage(const QUrl& favicon, const QImage& image, qsizetype cost) {
    if (const auto old = m_images.constFind(favicon); old != m_images.constEnd()) {
        m_imageCost -= old->cost;
    }
    m_images.insert(favicon, {image, cost});
    m_imageOrder.removeOne(favicon);
    m_imageOrder.append(favicon);
    m_imageCost += cost;
    while (!m_imageOrder.isEmpty() && (m_imageOrder.size() > cacheCount || m_imageCost > cacheCost)) {
        const QUrl oldest = m_imageOrder.takeFirst();
        m_imageCost -= m_images.take(oldest).cost;
    }
}

void ChromeFaviconLoader::storeFailure(const QUrl& favicon) {
    m_failures.insert(favicon, true);
    m_failureOrder.append(favicon);
    while (m_failureOrder.size() > cacheCount) {
        m_failures.remove(m_failureOrder.takeFirst());
    }
}

} // namespace mivo
