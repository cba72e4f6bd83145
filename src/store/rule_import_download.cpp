#include "store/rule_import_download.h"

#include "model/document/rule_file.h"
#include "platform/async_event.h"
#include "platform/clock.h"
#include "store/rule_import_error.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QtConcurrent>
#include <exception>
#include <memory>
#include <qcoro/qcorofuture.h>

namespace mivo {

namespace {

using Limits = RuleImportDownloadLimits;

struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

/// What one download has come to so far. Shared with the reply's handlers, which may run
/// after the coroutine has moved on.
struct DownloadState {
    QByteArray body;
    bool headersChecked = false;
    /// Why the transfer was stopped by this side; none while it runs or once it ended by itself.
    std::exception_ptr failure;
    AsyncEvent finished;
};

RuleCodedError timedOut() {
    return RuleCodedError(QStringLiteral("import_download_timed_out"),
                          QStringLiteral("The rule download timed out."));
}

bool isRedirectStatus(int status) { return status >= 300 && status < 400; }

struct DecodedRule {
    std::optional<AutomationRule> rule;
    std::exception_ptr error;
};

} // namespace

AutomationRule decodeImportedRule(const QByteArray& bytes) { return RuleFile::ruleFromJson(bytes); }

QCoro::Task<AutomationRule> downloadImportedRule(QNetworkAccessManager& network, QUrl url,
                                                 RuleImportGallery gallery, Clock& clock,
                                                 CancellationToken token) {
    token.throwIfCancelled();
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setTransferTimeout(static_cast<int>(Limits::kRequestTimeout.count()));
    const std::unique_ptr<QNetworkReply, DeleteLater> reply(network.get(request));
    QNetworkReply* const raw = reply.get();
    // Small reads keep at most this much waiting beside the body.
    raw->setReadBufferSize(64 * 1024);

    auto state = std::make_shared<DownloadState>();
    state->body.reserve(Limits::kMaximumBodyBytes);
    const auto stop = [state, raw](std::exception_ptr why) {
        if (!state->failure) {
            state->failure = std::move(why);
        }
        if (!raw->isFinished()) {
            raw->abort();
        }
    };
    const auto invalidResponse = [stop] {
        stop(std::make_exception_ptr(RuleImportError(RuleImportError::Kind::invalidResponse)));
    };
    // Status, final address and declared length, once the final response's headers are in.
    const auto checkHeaders = [state, raw, gallery, invalidResponse] {
        const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid()) {
            return;
        }
        if (isRedirectStatus(status.toInt()) && raw->hasRawHeader("Location") && !raw->isFinished()) {
            // A redirect on its way (its target is not set yet): redirected() decides it. One
            // that is not followed finishes the reply and is judged then.
            return;
        }
        state->headersChecked = true;
        const QVariant declared = raw->header(QNetworkRequest::ContentLengthHeader);
        if (status.toInt() != 200 || !gallery.isAllowedGalleryURL(raw->url()) ||
            (declared.isValid() && declared.toLongLong() > Limits::kMaximumBodyBytes)) {
            invalidResponse();
        }
    };
    const auto readBody = [state, raw, checkHeaders, invalidResponse] {
        if (!state->headersChecked) {
            checkHeaders();
        }
        if (state->failure || !state->headersChecked) {
            return;
        }
        const qint64 room = Limits::kMaximumBodyBytes - state->body.size();
        // One byte past the room is enough to know the body is too long.
        const QByteArray chunk = raw->read(room + 1);
        if (chunk.size() > room) {
            invalidResponse();
            return;
        }
        state->body.append(chunk);
    };

    QObject::connect(raw, &QNetworkReply::redirected, raw,
                     [raw, gallery, invalidResponse](const QUrl& target) {
                         if (gallery.isAllowedGalleryURL(target)) {
                             emit raw->redirectAllowed();
                         } else {
                             invalidResponse();
                         }
                     });
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, checkHeaders);
    QObject::connect(raw, &QNetworkReply::readyRead, raw, readBody);
    QObject::connect(raw, &QNetworkReply::finished, raw, [state, raw, checkHeaders, readBody] {
        if (!state->failure && !state->headersChecked) {
            checkHeaders();
        }
        if (!state->failure && raw->error() == QNetworkReply::NoError) {
            readBody();
            if (!state->headersChecked) {
                // Ended without a final response (a redirect without a target).
                state->failure =
                    std::make_exception_ptr(RuleImportError(RuleImportError::Kind::invalidResponse));
            }
        }
        // Resumed on a later turn: the timer or cancellation that stopped the reply may be on
        // the stack, and the coroutine ends both.
        QMetaObject::invokeMethod(
            raw, [state] { state->finished.set(); }, Qt::QueuedConnection);
    });

    const ClockTimer deadline =
        clock.startTimer(Limits::kDownloadTimeout, [stop] { stop(std::make_exception_ptr(timedOut())); });
    const CancellationRegistration cancellation =
        token.onCancel([stop] { stop(std::make_exception_ptr(CancellationError())); });
    const AsyncEvent finished = state->finished;
    co_await finished.wait();
    QObject::disconnect(raw, nullptr, nullptr, nullptr);

    if (state->failure) {
        std::rethrow_exception(state->failure);
    }
    if (raw->error() == QNetworkReply::TimeoutError ||
        raw->error() == QNetworkReply::OperationCanceledError) {
        // Only the transfer timeout cancels a reply that this side did not stop.
        throw timedOut();
    }
    if (raw->error() != QNetworkReply::NoError) {
        throw RuleCodedError(QStringLiteral("import_download_failed"), raw->errorString());
    }

    QByteArray body = std::move(state->body);
    auto decoding = QtConcurrent::run([body = std::move(body)] {
        DecodedRule decoded;
        try {
            decoded.rule = decodeImportedRule(body);
        } catch (...) {
            decoded.error = std::current_exception();
        }
        return decoded;
    });
    DecodedRule decoded = co_await decoding;
    // The caller may have gone while the worker decoded.
    token.throwIfCancelled();
    if (decoded.error) {
        std::rethrow_exception(decoded.error);
    }
    co_return std::move(*decoded.rule);
}

} // namespace mivo
