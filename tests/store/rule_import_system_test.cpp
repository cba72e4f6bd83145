#include "shared/analytics_tracker.h"
#include "shared/recording_telemetry_clients.h"
#include "store/rule_import_coordinator.h"
#include "store_test_support.h"
#include "support/task_helpers.h"

#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace mivo;
using namespace std::chrono_literals;

namespace {

constexpr qint64 kLimit = 1'048'576;
const QString kGallery = QStringLiteral("https://localhost/rule-gallery/rules/");

/// A certificate authority made for this test alone, and a "localhost" server certificate it
/// signed; nothing else trusts it.
struct TestAuthority {
    bool make(const QString& folder) {
        const auto run = [&](const QStringList& arguments) {
            QProcess openssl;
            openssl.setWorkingDirectory(folder);
            openssl.start(QStringLiteral("openssl"), arguments);
            return openssl.waitForFinished(30'000) && openssl.exitStatus() == QProcess::NormalExit &&
                   openssl.exitCode() == 0;
        };
        QFile extensions(folder + QStringLiteral("/server.ext"));
        extensions.open(QIODevice::WriteOnly);
        extensions.write(
            "subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
        extensions.close();
        const QStringList ecKey{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                                QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
        if (!run(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ecKey +
                 QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                             QStringLiteral("ca.pem"), QStringLiteral("-days"), QStringLiteral("1"),
                             QStringLiteral("-subj"), QStringLiteral("/CN=Mivo Import Test CA"),
                             QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
                             QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign")}) ||
            !run(QStringList{QStringLiteral("req")} + ecKey +
                 QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"), QStringLiteral("-out"),
                             QStringLiteral("server.csr"), QStringLiteral("-subj"),
                             QStringLiteral("/CN=localhost")}) ||
            !run({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                  QStringLiteral("server.csr"), QStringLiteral("-CA"), QStringLiteral("ca.pem"),
                  QStringLiteral("-CAkey"), QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"),
                  QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-extfile"),
                  QStringLiteral("server.ext"), QStringLiteral("-out"), QStringLiteral("server.pem")})) {
            return false;
        }
        authority = QSslCertificate::fromPath(folder + QStringLiteral("/ca.pem"));
        server = QSslCertificate::fromPath(folder + QStringLiteral("/server.pem"));
        QFile keyFile(folder + QStringLiteral("/server.key"));
        keyFile.open(QIODevice::ReadOnly);
        key = QSslKey(keyFile.readAll(), QSsl::Ec);
        return authority.size() == 1 && server.size() == 1 && !key.isNull();
    }

    QList<QSslCertificate> authority;
    QList<QSslCertificate> server;
    QSslKey key;
};

/// A network access that trusts the test's authority besides the system's.
class TrustingNetwork final : public QNetworkAccessManager {
public:
    explicit TrustingNetwork(QList<QSslCertificate> authority)
        : m_authority(std::move(authority)) {}

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& original,
                                 QIODevice* data) override {
        QNetworkRequest request = original;
        QSslConfiguration ssl = request.sslConfiguration();
        ssl.addCaCertificates(m_authority);
        request.setSslConfiguration(ssl);
        return QNetworkAccessManager::createRequest(operation, request, data);
    }

private:
    QList<QSslCertificate> m_authority;
};

/// HTTP/1.1 over TLS on port 443: one canned response per path, each connection closed after
/// its response.
class GalleryServer {
public:
    struct Response {
        QByteArray head; ///< Status line and headers, without the blank line.
        QByteArray body;
    };

    bool listen(const TestAuthority& authority) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setLocalCertificate(authority.server.front());
        ssl.setPrivateKey(authority.key);
        m_server.setSslConfiguration(ssl);
        QObject::connect(&m_server, &QTcpServer::pendingConnectionAvailable, &m_server, [this] {
            while (auto* socket = qobject_cast<QSslSocket*>(m_server.nextPendingConnection())) {
                serve(socket);
            }
        });
        return m_server.listen(QHostAddress::LocalHost, 443);
    }

    QHash<QByteArray, Response> responses;

private:
    void serve(QSslSocket* socket) {
        QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket] {
            m_requests[socket] += socket->readAll();
            const QByteArray& request = m_requests[socket];
            if (!request.contains("\r\n\r\n")) {
                return;
            }
            const QByteArray path = request.split(' ').value(1);
            m_requests.remove(socket);
            const Response response =
                responses.value(path, Response{"HTTP/1.1 404 Not Found\r\nContent-Length: 0", {}});
            socket->write(response.head + "\r\nConnection: close\r\n\r\n" + response.body);
            socket->disconnectFromHost();
        });
    }

    QSslServer m_server;
    QHash<QSslSocket*, QByteArray> m_requests;
};

QByteArray ruleBody(const AutomationRule& rule) {
    return QJsonDocument(rule.toJson()).toJson(QJsonDocument::Compact);
}

GalleryServer::Response ok(const QByteArray& body, std::optional<qint64> declared = std::nullopt) {
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json";
    if (declared) {
        head += "\r\nContent-Length: " + QByteArray::number(*declared);
    }
    return {head, body};
}

GalleryServer::Response redirect(const QByteArray& location) {
    return {"HTTP/1.1 302 Found\r\nContent-Length: 0\r\nLocation: " + location, {}};
}

} // namespace

TEST(RuleImportOverHttps, DownloadsChecksAndImportsFromAGalleryServer) {
    QTemporaryDir folder;
    TestAuthority authority;
    ASSERT_TRUE(authority.make(folder.path())) << "openssl could not make the test certificates";
    GalleryServer server;
    if (!server.listen(authority)) {
        GTEST_SKIP() << "port 443 cannot be bound here";
    }

    AutomationRule rule = test::validRule(100);
    rule.title = QStringLiteral("From the gallery");
    const QByteArray body = ruleBody(rule);
    QByteArray exact = body + QByteArray(kLimit - body.size(), ' ');
    server.responses.insert("/rule-gallery/rules/a.mivo", ok(body, body.size()));
    server.responses.insert("/rule-gallery/rules/moved.mivo", redirect("/rule-gallery/rules/a.mivo"));
    server.responses.insert("/rule-gallery/rules/away.mivo", redirect("https://localhost/about.html"));
    server.responses.insert("/rule-gallery/rules/declared.mivo", ok(body, kLimit + 1));
    server.responses.insert("/rule-gallery/rules/exact.mivo", ok(exact, exact.size()));
    server.responses.insert("/rule-gallery/rules/over.mivo", ok(exact + ' '));
    server.responses.insert("/rule-gallery/rules/over-declared.mivo", ok(exact + ' ', exact.size() + 1));

    test::StoreHarness harness;
    test::MemoryRuleRepository repository;
    auto record = std::make_shared<test::RecordedAnalytics>();
    AnalyticsTracker tracker(std::make_unique<test::RecordingAnalyticsClient>(record), harness.sim.clock);
    RuleImportCoordinator coordinator(
        harness.catalog, tracker, harness.sim.clock, RuleImportGallery({QStringLiteral("localhost")}),
        [certificates = authority.authority] { return std::make_unique<TrustingNetwork>(certificates); });
    RuleStore& store = harness.loaded(repository, RuleFile{});
    coordinator.attachStore(store);

    const QString invalidResponse =
        QStringLiteral("Could not import this rule. The rule download is not valid.");
    const std::vector<std::pair<const char*, std::optional<QString>>> cases{
        {"a.mivo", std::nullopt},
        {"moved.mivo", std::nullopt},
        {"exact.mivo", std::nullopt},
        {"away.mivo", invalidResponse},
        {"declared.mivo", invalidResponse},
        {"over.mivo", invalidResponse},
        {"over-declared.mivo", invalidResponse},
        {"missing.mivo", invalidResponse},
    };
    for (const auto& [file, failure] : cases) {
        SCOPED_TRACE(file);
        coordinator.clearImportError();
        coordinator.openLinks({QStringLiteral("mivo://import/?url=") + kGallery + QString::fromUtf8(file)});
        ASSERT_TRUE(test::detail::spinUntil(
            [&] { return coordinator.state() != RuleImportCoordinator::State::processing; }, 20'000ms));
        EXPECT_EQ(coordinator.importError(), failure);
        if (!failure) {
            EXPECT_EQ(coordinator.pendingRule(), rule);
            const std::size_t before = store.rules().size();
            coordinator.confirmPendingImport();
            ASSERT_EQ(store.rules().size(), before + 1);
            EXPECT_EQ(store.rules().back().title, rule.title);
            EXPECT_FALSE(store.rules().back().isEnabled);
        }
    }
}
