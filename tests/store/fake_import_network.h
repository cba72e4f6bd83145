#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <memory>
#include <optional>

namespace mivo::test {

/// What the fake network answers for one address.
struct CannedResponse {
    int status = 200;
    QByteArray body = {};
    /// The Content-Length sent; the body's size when absent, none with `undeclaredLength`.
    std::optional<qint64> declaredLength = std::nullopt;
    bool undeclaredLength = false;
    /// A redirect to this address (status 302 unless set otherwise).
    std::optional<QUrl> redirectTo = std::nullopt;
    /// Never answers.
    bool stalls = false;
};

/// What every fake network of a test saw, shared by the managers it hands out.
struct FakeNetworkRecord {
    QHash<QUrl, CannedResponse> responses;
    QList<QNetworkRequest> requests;
    /// Body bytes the client read, over all replies.
    qint64 bodyBytesRead = 0;
    int aborts = 0;
    int managersMade = 0;
};

/// A network access that answers from canned responses on later turns of the event loop,
/// following the redirect protocol of a user-verified policy: redirected() and then waiting
/// for redirectAllowed(). Unknown addresses fail as "Host not found".
class FakeNetwork final : public QNetworkAccessManager {
public:
    explicit FakeNetwork(std::shared_ptr<FakeNetworkRecord> record);

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request,
                                 QIODevice* outgoingData) override;

private:
    std::shared_ptr<FakeNetworkRecord> m_record;
};

class FakeReply final : public QNetworkReply {
public:
    FakeReply(const QNetworkRequest& request, std::shared_ptr<FakeNetworkRecord> record, QObject* parent);

    void abort() override;
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;

private:
    void respond();
    void fail(NetworkError code, const QString& message);
    void finish();

    std::shared_ptr<FakeNetworkRecord> m_record;
    QByteArray m_buffer;
    qint64 m_offset = 0;
    bool m_done = false;
};

} // namespace mivo::test
