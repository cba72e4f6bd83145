#pragma once

#include "engine/actions/rule_action_handler.h"
#include "platform/rule_coded_error.h"
#include "platform/system_control.h"

namespace mivo {

/// A coded error of the system actions: every case carries the handler's log details at the
/// moment it failed, which are also the error's details.
class SystemActionError : public RuleCodedError {
public:
    SystemActionError(QString code, QString message, RuleLoggerDetails details)
        : RuleCodedError(std::move(code), std::move(message), ruleLoggerDetailsToJson(details))
        , m_logDetails(std::move(details)) {}

    const RuleLoggerDetails& logDetails() const noexcept { return m_logDetails; }

private:
    RuleLoggerDetails m_logDetails;
};

/// Empty outputs, `details` and a success with `reasonCode` and no reason details.
RuleActionExecutionResult systemActionSucceeded(RuleLoggerDetails details, const QString& reasonCode);

/// "accepted", "refused", "unavailable" or "unsupported".
QString systemAnswerStatusText(SystemRequestAnswer::Status status);

/// {"api": api, "returned": `successText` when accepted, else false, and for a failed request
/// "status" and the system's "error" name and "message"}.
RuleLoggerLoggedValue systemAnswerLogObject(const QString& api, const SystemRequestAnswer& answer,
                                            const RuleLoggerLoggedValue& successText);

/// The API log detail of an answer: `successText` when accepted, else "error: " and the
/// system's error name (or the status text when it gave none).
QString systemAnswerLogLine(const SystemRequestAnswer& answer, const QString& successText);

/// Whether the request reached the system (it answered, refusing or not).
inline bool systemRequestSent(const SystemRequestAnswer& answer) {
    return answer.status == SystemRequestAnswer::Status::accepted ||
           answer.status == SystemRequestAnswer::Status::refused;
}

/// `details` with `returned`'s entries laid over it; the returned values win on equal keys.
void mergeLogDetails(RuleLoggerDetails& details, const RuleLoggerDetails& returned);

} // namespace mivo
