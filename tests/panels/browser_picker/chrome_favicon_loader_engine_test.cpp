#include "panels/browser_picker/chrome_favicon_loader.h"
#include "support/task_helpers.h"

#include <QBuffer>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <memory>

namespace mivo::test {
namespace {

using namespace std::chrono_literals;

QByteArray pngOf(QSize size) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

/// One site on 127.0.0.1: answers every request with `status` and `body`, or holds the answers
/// until released. Counts the requests and keeps their headers.
class LocalSite final : public QObject {
public:
    explicit LocalSite(int status = 200, QByteArray body = pngOf({16, 16}))
        : m_status(status)
        , m_body(std::move(body)) {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            }
        });
    }

    QString page(const QString& path = QStringLiteral("/page")) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    QUrl favicon() const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/favicon.ico").arg(m_server.serverPort()));
    }
    int requests() const { return int(m_requests.size()); }
    const QList<QByteArray>& requestHeads() const { return m_requests; }
    void hold() { m_holding = true; }
    void release() {
        m_holding = false;
        for (const auto& socket : std::as_const(m_waiting)) {
            if (socket) {
                answer(socket);
            }
        }
        m_waiting.clear();
    }

private:
    void read(QTcpSocket* socket) {
        QByteArray& head = m_heads[socket];
        head += socket->readAll();
        if (!head.contains("\r\n\r\n")) {
            return;
        }
        m_requests.append(head);
        if (m_holding) {
            m_waiting.append(socket);
        } else {
            answer(socket);
        }
    }
    void answer(QTcpSocket* socket) {
        socket->write("HTTP/1.1 " + QByteArray::number(m_status) + " X\r\nContent-Length: " +
                      QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    int m_status;
    QByteArray m_body;
    bool m_holding = false;
    QHash<QTcpSocket*, QByteArray> m_heads;
    QList<QByteArray> m_requests;
    QList<QPointer<QTcpSocket>> m_waiting;
};

void spin(const std::function<bool()>& done) { EXPECT_TRUE(detail::spinUntil(done, 5000ms)); }

TEST(ChromeFaviconLoaderTest, TheFaviconAddressIsTheSitesSchemeHostAndPort) {
    struct Case {
        QString page;
        std::optional<QString> favicon;
    };
    const Case cases[] = {
        {QStringLiteral(" HTTPS://example.com:8443/p?q#f\n"),
         QStringLiteral("https://example.com:8443/favicon.ico")},
        {QStringLiteral("https://user:pw@example.com:443/a"),
         QStringLiteral("https://example.com:443/favicon.ico")},
        {QStringLiteral("http://example.com/a/b"), QStringLiteral("http://example.com/favicon.ico")},
        {QStringLiteral("about:blank"), std::nullopt},
        {QStringLiteral("file:///x"), std::nullopt},
        {QStringLiteral("chrome://settings"), std::nullopt},
        {QStringLiteral("http://"), std::nullopt},
        {QStringLiteral("not a url"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<QUrl> favicon = ChromeFaviconLoader::faviconURL(c.page);
        EXPECT_EQ(favicon ? std::optional(favicon->toString()) : std::nullopt, c.favicon)
            << c.page.toStdString();
    }
}

TEST(ChromeFaviconLoaderTest, DecodingRefusesLargeSourcesAndShrinksTheRest) {
    struct Case {
        const char* name;
        QByteArray bytes;
        bool decodes;
    };
    const Case cases[] = {
        {"1024 pixels a side", pngOf({1024, 1024}), true},
        {"1025 pixels wide", pngOf({1025, 4}), false},
        {"1025 pixels high", pngOf({4, 1025}), false},
        {"no image", QByteArray("<html></html>"), false},
        {"nothing", QByteArray(), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChromeFaviconLoader::decodeImage(c.bytes).has_value(), c.decodes) << c.name;
    }
    const std::optional<QImage> icon = ChromeFaviconLoader::decodeImage(pngOf({256, 256}));
    ASSERT_TRUE(icon);
    EXPECT_LE(std::max(icon->width(), icon->height()), 32);
    EXPECT_EQ(icon->deviceIndependentSize(), QSizeF(16, 16));
}

TEST(ChromeFaviconLoaderTest, BodiesUpToTheLimitDecodeAndLongerOnesFailForGood) {
    const QByteArray icon = pngOf({16, 16});
    struct Case {
        const char* name;
        int status;
        qsizetype size;
        bool loads;
    };
    const Case cases[] = {
        {"524,288 bytes", 200, 524288, true},
        {"524,289 bytes", 200, 524289, false},
        {"not found", 404, 0, false},
        {"not an image", 200, -1, false},
    };
    for (const Case& c : cases) {
        QByteArray body = c.size < 0 ? QByteArray("not an image") : icon;
        if (c.size > 0) {
            // Bytes after the image's end are not read by the decoder.
            body.append(QByteArray(c.size - body.size(), '\0'));
        }
        LocalSite site(c.status, body);
        ChromeFaviconLoader loader;
        const std::optional<QImage> image = runTask(loader.image(site.page()));
        EXPECT_EQ(image.has_value(), c.loads) << c.name;
        EXPECT_EQ(loader.hasFailure(site.favicon()), !c.loads) << c.name;
        EXPECT_EQ(loader.hasImage(site.favicon()), c.loads) << c.name;
        // Any later page of the site is answered without asking again.
        EXPECT_EQ(runTask(loader.image(site.page(QStringLiteral("/other")))).has_value(), c.loads) << c.name;
        EXPECT_EQ(site.requests(), 1) << c.name;
    }
}

TEST(ChromeFaviconLoaderTest, AsksWithoutCookiesForImagesAndNothingForPagesOfNoSite) {
    LocalSite site;
    ChromeFaviconLoader loader;
    ASSERT_TRUE(runTask(loader.image(site.page())));
    ASSERT_EQ(site.requests(), 1);
    const QByteArray head = site.requestHeads().first();
    EXPECT_TRUE(head.startsWith("GET /favicon.ico HTTP/1.1"));
    EXPECT_TRUE(head.contains("Accept: image/*"));
    EXPECT_FALSE(head.contains("Cookie"));
    for (const QString& page : {QStringLiteral("about:blank"), QStringLiteral("file:///x")}) {
        EXPECT_EQ(runTask(loader.image(page)), std::nullopt);
    }
    EXPECT_EQ(loader.activeRequestCount(), 0);
}

TEST(ChromeFaviconLoaderTest, PagesOfOneSiteShareARequestAndASeventhSiteWaitsForASlot) {
    std::vector<std::unique_ptr<LocalSite>> sites;
    for (int at = 0; at < 7; ++at) {
        sites.push_back(std::make_unique<LocalSite>());
        sites.back()->hold();
    }
    ChromeFaviconLoader loader;
    std::vector<std::unique_ptr<TaskProbe<std::optional<QImage>>>> loads;
    for (const auto& site : sites) {
        loads.push_back(std::make_unique<TaskProbe<std::optional<QImage>>>(loader.image(site->page())));
    }
    const auto secondPage = std::make_unique<TaskProbe<std::optional<QImage>>>(
        loader.image(sites[0]->page(QStringLiteral("/second"))));
    spin([&] {
        return std::all_of(sites.begin(), sites.begin() + 6,
                           [](const auto& site) { return site->requests() == 1; });
    });
    EXPECT_EQ(loader.activeRequestCount(), 6);
    EXPECT_EQ(sites[6]->requests(), 0);

    sites[0]->release();
    spin([&] { return loads[0]->done() && secondPage->done(); });
    // Each page of the site gets the picture, not only the first.
    ASSERT_TRUE(loads[0]->value().has_value());
    ASSERT_TRUE(secondPage->value().has_value());
    EXPECT_FALSE(loads[0]->value()->isNull());
    EXPECT_FALSE(secondPage->value()->isNull());
    EXPECT_EQ(sites[0]->requests(), 1);
    spin([&] { return sites[6]->requests() == 1; });
    EXPECT_EQ(loader.activeRequestCount(), 6);

    for (const auto& site : sites) {
        site->release();
    }
    spin([&] {
        return std::all_of(loads.begin(), loads.end(), [](const auto& load) { return load->done(); });
    });
    EXPECT_EQ(loader.activeRequestCount(), 0);
}

} // namespace
} // namespace mivo::test
