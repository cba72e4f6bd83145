#include "fake_import_network.h"

namespace mivo::test {

FakeNetwork::FakeNetwork(std::shared_ptr<FakeNetworkRecord> record)
    : m_record(std::move(record)) {
    ++m_record->managersMade;
}

QNetworkReply* FakeNetwork::createRequest(Operation, const QNetworkRequest& request, QIODevice*) {
    m_record->requests.append(request);
    return new FakeReply(request, m_record, this);
}

FakeReply::FakeReply(const QNetworkRequest& request, std::shared_ptr<FakeNetworkRecord> record,
                     QObject* parent)
    : QNetworkReply(parent)
    , m_record(std::move(record)) {
    setRequest(request);
    setUrl(request.url());
    setOperation(QNetworkAccessManager::GetOperation);
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    QMetaObject::invokeMethod(this, &FakeReply::respond, Qt::QueuedConnection);
}

void FakeReply::respond() {
    if (m_done) {
        return;
    }
    const auto found = m_record->responses.constFind(url());
    if (found == m_record->responses.constEnd()) {
        fail(HostNotFoundError, QStringLiteral("Host %1 not found").arg(url().host()));
        return;
    }
    const CannedResponse response = *found;
    if (response.stalls) {
        return;
    }
    if (response.redirectTo) {
        const QUrl target = url().resolved(*response.redirectTo);
        // As the HTTP backend does: the headers first, the redirection target only with
        // redirected().
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute,
                     response.status == 200 ? 302 : response.status);
        setRawHeader("Location", response.redirectTo->toEncoded());
        emit metaDataChanged();
        if (m_done) {
            return;
        }
        setAttribute(QNetworkRequest::RedirectionTargetAttribute, *response.redirectTo);
        connect(
            this, &QNetworkReply::redirectAllowed, this,
            [this, target] {
                setUrl(target);
                QMetaObject::invokeMethod(this, &FakeReply::respond, Qt::QueuedConnection);
            },
            Qt::SingleShotConnection);
        emit redirected(target);
        return;
    }
    setAttribute(QNetworkRequest::HttpStatusCodeAttribute, response.status);
    if (!response.undeclaredLength) {
        setHeader(QNetworkRequest::ContentLengthHeader,
                  response.declaredLength.value_or(response.body.size()));
    }
    emit metaDataChanged();
    // The body in chunks, as a socket would hand it over.
    constexpr qsizetype kChunk = 64 * 1024;
    for (qsizetype offset = 0; offset < response.body.size() && !m_done; offset += kChunk) {
        m_buffer.append(response.body.mid(offset, kChunk));
        emit readyRead();
    }
    if (m_done) {
        return;
    }
    if (response.status >= 400) {
        fail(ContentNotFoundError, QStringLiteral("Server replied: %1").arg(response.status));
        return;
    }
    finish();
}

void FakeReply::fail(NetworkError code, const QString& message) {
    setError(code, message);
    emit errorOccurred(code);
    finish();
}

void FakeReply::finish() {
    m_done = true;
    setFinished(true);
    emit finished();
}

void FakeReply::abort() {
    if (m_done) {
        return;
    }
    ++m_record->aborts;
    fail(OperationCanceledError, QStringLiteral("Operation canceled"));
}

qint64 FakeReply::bytesAvailable() const {
    return m_buffer.size() - m_offset + QNetworkReply::bytesAvailable();
}

qint64 FakeReply::readData(char* data, qint64 maxSize) {
    const qint64 count = std::min(maxSize, qint64(m_buffer.size() - m_offset));
    if (count <= 0) {
        return m_done ? -1 : 0;
    }
    std::memcpy(data, m_buffer.constData() + m_offset, count);
    m_offset += count;
    m_record->bodyBytesRead += count;
    return count;
}

} // namespace mivo::test
