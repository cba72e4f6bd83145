#pragma once

#include "platform/clock.h"
#include "platform/http_transfer.h"

#include <QHash>
#include <list>

namespace mivo {

/// Transfers that answer as a test set them up, on the clock: a response for a URL arrives on
/// the clock's next turn (its body written for real into the folder's temporary file), after
/// `delay` when one is set; a stalled one never arrives, so only a cancel or the time limit ends
/// it. An unknown URL fails as a refused connection. Progress is reported with the answer, or
/// earlier as `progressAfter` says.
class SimulatedHttpTransfer final : public HttpTransfer {
    Q_OBJECT
public:
    struct Response {
        int status = 200;
        QByteArray body{};
        QString mimeType{};
        QString suggestedFileName{};
        std::optional<qint64> expectedBytes{};
        /// Never ends by itself.
        bool stalls = false;
        Clock::Duration delay{};
        /// Ends as a write failure with this errno after the body was partly written.
        int writeError = 0;
        /// When set, the headers and the whole body are reported as progress this long after
        /// the start, ahead of the answer (also for a stalled response).
        std::optional<Clock::Duration> progressAfter{};
    };

    explicit SimulatedHttpTransfer(Clock& clock, QObject* parent = nullptr);
    ~SimulatedHttpTransfer() override;

    void setResponse(const QUrl& url, Response response) { m_responses.insert(url, std::move(response)); }
    /// The URLs requested, in order.
    const QList<QUrl>& requests() const { return m_requests; }

    std::shared_ptr<HttpTransferHandle> start(Request request,
                                              std::function<void(HttpTransferProgress)> progress,
                                              std::function<void(HttpTransferResult)> completion) override;

    /// One transfer under way (public for its handle).
    struct Pending;

private:
    Clock& m_clock;
    QHash<QUrl, Response> m_responses;
    QList<QUrl> m_requests;
    std::list<std::shared_ptr<Pending>> m_pending;
};

} // namespace mivo
