#pragma once

#include "platform/coroutine_wait_list.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QNetworkReply;

namespace mivo {

/// The site icons of the browser picker's rows: "/favicon.ico" of a page's site, fetched once
/// per site through a session of its own (no cookies, no disk cache, 4 s, "Accept: image/*"),
/// shrunk to a 16-point image, and remembered, failures too, so that a site is asked at most
/// once while it stays in the caches. At most six fetches run at once; later ones wait their
/// turn in order. Main thread.
class ChromeFaviconLoader final : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype bodyLimit = 524288;
    static constexpr int sourceSideLimit = 1024;
    static constexpr int thumbnailSide = 32;
    static constexpr int imageSide = 16;
    static constexpr int requestSlots = 6;
    static constexpr qsizetype cacheCount = 256;
    static constexpr qsizetype cacheCost = 16 * 1024 * 1024;
    static constexpr int transferTimeout = 4000;

    explicit ChromeFaviconLoader(QObject* parent = nullptr);
    /// Callers still waiting get none.
    ~ChromeFaviconLoader() override;

    /// The icon of `pageURL`'s site, 16 points square (up to 32 pixels); none when the text names
    /// no http(s) site or the site's icon could not be had. Never throws. A caller that stops
    /// waiting leaves the fetch running for the next one.
    QCoro::Task<std::optional<QImage>> image(QString pageURL);

    /// Scheme (lower case), host and the port when the page gives one, with "/favicon.ico".
    static std::optional<QUrl> faviconURL(const QString& pageURL);
    /// The body as an icon: its first image, refused above 1024 pixels a side before decoding,
    /// read at most 32 pixels on its longer side. Any thread.
    static std::optional<QImage> decodeImage(const QByteArray& bytes);

    /// What the caches hold for a favicon address (for tests and diagnostics).
    bool hasImage(const QUrl& favicon) const { return m_images.contains(favicon); }
    bool hasFailure(const QUrl& favicon) const { return m_failures.contains(favicon); }
    int activeRequestCount() const { return m_activeRequests; }

private:
    struct Job;
    struct SlotState {
        CoroutineWaitList waitList;
        bool ready() const { return false; }
    };
    enum class Outcome { image, failure, abandoned };

    QCoro::Task<void> run(std::shared_ptr<Job> job);
    QCoro::Task<Outcome> fetch(const QUrl& favicon, std::shared_ptr<Job> job);
    void releaseRequestSlot();
    void storeImage(const QUrl& favicon, const QImage& image, qsizetype cost);
    void storeFailure(const QUrl& favicon);

    QNetworkAccessManager m_network;
    // Least recently used first.
    struct CachedImage {
        QImage image;
        qsizetype cost = 0;
    };
    QHash<QUrl, CachedImage> m_images;
    QList<QUrl> m_imageOrder;
    qsizetype m_imageCost = 0;
    QHash<QUrl, bool> m_failures;
    QList<QUrl> m_failureOrder;
    QHash<QUrl, std::shared_ptr<Job>> m_loading;
    int m_activeRequests = 0;
    /// Jobs suspended until a slot is handed to them, first come first served.
    int m_waitingJobs = 0;
    std::shared_ptr<SlotState> m_slots = std::make_shared<SlotState>();
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace mivo
