#pragma once

#include "engine/records/rule_logger_error_info.h"
#include "engine/records/rule_logger_logged_value.h"
#include "platform/rule_coded_error.h"

#include <exception>

namespace mivo {

/// Every failure of the download action, its transfer and its file store: a stable code, one
/// sentence, and details that never hold the URL or a path.
class DownloadURLActionError final : public RuleCodedError {
public:
    static DownloadURLActionError unsupportedScheme(const QString& scheme);
    static DownloadURLActionError httpStatus(int status);
    static DownloadURLActionError timedOut(qint64 seconds);
    static DownloadURLActionError requestFailed(const RuleLoggerErrorInfo& source);
    static DownloadURLActionError fileMoveFailed(const RuleLoggerErrorInfo& source);
    /// The cases without details, by code ("download_url_invalid_url").
    static DownloadURLActionError plain(const char* code);

    const RuleLoggerDetails& logDetails() const noexcept { return m_details; }

private:
    DownloadURLActionError(QString code, QString message, RuleLoggerDetails details = {});
    RuleLoggerDetails m_details;
};

/// The fixed messages a redacted source error carries.
QString downloadRequestRedactedMessage();
QString downloadMoveRedactedMessage();

/// `error` as the download logs it: its type, domain and code with `message` in place of its own
/// text (which may hold the URL or a path).
RuleLoggerErrorInfo redactedDownloadErrorInfo(const std::exception& error, const QString& message);

/// A DownloadURLActionError as it stands; any other error as "download_url_request_failed".
DownloadURLActionError redactedRequestError(const std::exception_ptr& error);

} // namespace mivo
