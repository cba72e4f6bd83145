#include "actions/web/download_url_action_error.h"

#include "actions/files/filesystem_mutation_action_error.h"

#include <stdexcept>

namespace mivo {

namespace {
using V = RuleLoggerLoggedValue;

QString messageFor(const char* code) {
    static const QHash<QString, QString> messages{
        {QStringLiteral("download_url_missing_url"), QStringLiteral("Enter a URL to download.")},
        {QStringLiteral("download_url_invalid_url"), QStringLiteral("The download URL is invalid.")},
        {QStringLiteral("download_url_missing_destination_folder"),
         QStringLiteral("Choose a destination folder.")},
        {QStringLiteral("download_url_destination_unavailable"),
         QStringLiteral("The destination folder is unavailable.")},
        {QStringLiteral("download_url_destination_not_writable"),
         QStringLiteral("Mivo cannot write to the destination folder.")},
        {QStringLiteral("download_url_invalid_status"),
         QStringLiteral("The download status presentation is invalid.")},
        {QStringLiteral("download_url_invalid_timeout"),
         QStringLiteral("Enter a whole-number timeout from 1 to 86,400 seconds.")},
        {QStringLiteral("download_url_invalid_response"),
         QStringLiteral("The server returned an unsupported response.")},
        {QStringLiteral("download_url_file_verification_failed"),
         QStringLiteral("The downloaded file could not be verified after saving.")},
        {QStringLiteral("download_url_name_collision_limit"),
         QStringLiteral("A unique filename could not be created in the destination folder.")},
    };
    return messages.value(QString::fromLatin1(code));
}
} // namespace

DownloadURLActionError::DownloadURLActionError(QString code, QString message, RuleLoggerDetails details)
    : RuleCodedError(std::move(code), std::move(message), ruleLoggerDetailsToJson(details))
    , m_details(std::move(details)) {}

DownloadURLActionError DownloadURLActionError::unsupportedScheme(const QString& scheme) {
    const QString lower = scheme.toLower();
    return {QStringLiteral("download_url_unsupported_scheme"),
            QStringLiteral("The %1 URL scheme cannot be downloaded. Use HTTP or HTTPS.").arg(lower),
            {{QStringLiteral("scheme"), V::string(lower)}}};
}

DownloadURLActionError DownloadURLActionError::httpStatus(int status) {
    return {QStringLiteral("download_url_http_failure"),
            QStringLiteral("The server returned HTTP status %1.").arg(status),
            {{QStringLiteral("httpStatus"), V::integer(status)}}};
}

DownloadURLActionError DownloadURLActionError::timedOut(qint64 seconds) {
    return {QStringLiteral("download_url_timed_out"),
            QStringLiteral("The download timed out after %1 seconds.").arg(seconds),
            {{QStringLiteral("timeoutSeconds"), V::integer(seconds)}}};
}

DownloadURLActionError DownloadURLActionError::requestFailed(const RuleLoggerErrorInfo& source) {
    return {QStringLiteral("download_url_request_failed"),
            QStringLiteral("The download request failed."),
            {{QStringLiteral("sourceError"), source.logDetails()}}};
}

DownloadURLActionError DownloadURLActionError::fileMoveFailed(const RuleLoggerErrorInfo& source) {
    return {QStringLiteral("download_url_file_move_failed"),
            QStringLiteral("The downloaded file could not be saved."),
            {{QStringLiteral("sourceError"), source.logDetails()}}};
}

DownloadURLActionError DownloadURLActionError::plain(const char* code) {
    return {QString::fromLatin1(code), messageFor(code)};
}

QString downloadRequestRedactedMessage() {
    return QStringLiteral("The URLSession request failed, and the source message was redacted because it may "
                          "contain the configured URL.");
}

QString downloadMoveRedactedMessage() {
    return QStringLiteral("The file move failed, and the source message was redacted because it may contain "
                          "a filesystem path.");
}

RuleLoggerErrorInfo redactedDownloadErrorInfo(const std::exception& error, const QString& message) {
    RuleLoggerErrorInfo info = redactedSourceErrorInfo(error, message);
    info.details.clear();
    return info;
}

DownloadURLActionError redactedRequestError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const DownloadURLActionError& download) {
        return download;
    } catch (const std::exception& other) {
        return DownloadURLActionError::requestFailed(
            redactedDownloadErrorInfo(other, downloadRequestRedactedMessage()));
    } catch (...) {
    }
    return DownloadURLActionError::requestFailed(
        redactedDownloadErrorInfo(std::runtime_error("unknown"), downloadRequestRedactedMessage()));
}

} // namespace mivo
