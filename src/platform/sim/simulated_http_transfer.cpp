#include "platform/sim/simulated_http_transfer.h"

#include <QDir>
#include <QFile>
#include <QUuid>

namespace mivo {

using Ending = HttpTransferResult::Ending;

struct SimulatedHttpTransfer::Pending {
    std::function<void(HttpTransferResult)> completion;
    ClockTimer answer;
    ClockTimer limit;
    ClockTimer progress;
    bool done = false;

    void end(HttpTransferResult result) {
        if (done) {
            return;
        }
        done = true;
        answer.stop();
        limit.stop();
        progress.stop();
        completion(std::move(result));
    }
};

namespace {

class SimulatedHandle final : public HttpTransferHandle {
public:
    explicit SimulatedHandle(std::weak_ptr<SimulatedHttpTransfer::Pending> pending)
        : m_pending(std::move(pending)) {}
    void cancel() override {
        if (const auto pending = m_pending.lock()) {
            HttpTransferResult result;
            result.ending = Ending::cancelled;
            pending->end(result);
        }
    }

private:
    std::weak_ptr<SimulatedHttpTransfer::Pending> m_pending;
};

} // namespace

SimulatedHttpTransfer::SimulatedHttpTransfer(Clock& clock, QObject* parent)
    : HttpTransfer(parent)
    , m_clock(clock) {}

SimulatedHttpTransfer::~SimulatedHttpTransfer() = default;

std::shared_ptr<HttpTransferHandle>
SimulatedHttpTransfer::start(Request request, std::function<void(HttpTransferProgress)> progress,
                             std::function<void(HttpTransferResult)> completion) {
    m_requests.append(request.url);
    auto pending = std::make_shared<Pending>();
    pending->completion = std::move(completion);
    m_pending.push_back(pending);
    Pending* raw = pending.get();
    pending->limit = m_clock.startTimer(request.timeout, [raw] {
        HttpTransferResult result;
        result.ending = Ending::timedOut;
        raw->end(result);
    });
    const auto found = m_responses.constFind(request.url);
    if (found == m_responses.constEnd()) {
        pending->answer = m_clock.startTimer(Clock::Duration::zero(), [raw] {
            HttpTransferResult result;
            result.ending = Ending::failed;
            result.errorDomain = QStringLiteral("QNetworkReply");
            result.errorCode = 1; // connection refused
            raw->end(result);
        });
    } else {
        const Response& response = *found;
        if (response.progressAfter && progress) {
            const HttpTransferProgress early{response.body.size(), response.expectedBytes,
                                             response.suggestedFileName};
            pending->progress = m_clock.startTimer(*response.progressAfter, [raw, early, progress] {
                if (!raw->done) {
                    progress(early);
                }
            });
        }
    }
    if (found != m_responses.constEnd() && !found->stalls) {
        const Response response = *found;
        pending->answer = m_clock.startTimer(response.delay, [raw, response, request, progress] {
            HttpTransferResult result;
            result.httpStatus = response.status;
            result.finalURL = request.url;
            result.mimeType = response.mimeType;
            result.suggestedFileName = response.suggestedFileName;
            result.expectedBytes = response.expectedBytes;
            result.receivedBytes = response.body.size();
            if (progress) {
                progress({response.body.size(), response.expectedBytes, response.suggestedFileName});
            }
            if (response.writeError != 0) {
                result.ending = Ending::writeFailed;
                result.errorDomain = QStringLiteral("POSIX");
                result.errorCode = response.writeError;
            } else {
                result.ending = Ending::finished;
                if (response.status >= 200 && response.status < 300) {
                    const QString path =
                        !request.temporaryPath.isEmpty()
                            ? request.temporaryPath
                            : QDir(request.folder)
                                  .filePath(QStringLiteral(".mivo-download-") +
                                            QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
                    QFile file(path);
                    if (file.open(QIODevice::NewOnly | QIODevice::WriteOnly) &&
                        file.write(response.body) == response.body.size()) {
                        result.temporaryPath = path;
                    } else {
                        result.ending = Ending::writeFailed;
                        result.errorDomain = QStringLiteral("POSIX");
                        result.errorCode = 5;
                    }
                }
            }
            raw->end(result);
        });
    }
    return std::make_shared<SimulatedHandle>(pending);
}

} // namespace mivo
