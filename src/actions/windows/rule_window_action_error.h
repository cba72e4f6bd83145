#pragma once

#include "engine/records/rule_logger_logged_value.h"
#include "platform/rule_coded_error.h"

#include <QString>

namespace mivo {

/// The error of every window operation. Its details are what the run's log shows: what was
/// asked of the window system and what it answered.
class RuleWindowActionError final : public RuleCodedError {
public:
    enum class Case {
        invalidParameter,
        targetUnavailable,
        operationFailedWithDetails,
        fullScreenStateUnavailable,
        fullScreenWindowUnsupported,
        operationFailed,
    };

    /// A parameter ("window", "position" or "screen") that cannot be used.
    static RuleWindowActionError invalidParameter(const QString& parameterID);
    /// The window, application or screen is not there; `reason` is the code.
    static RuleWindowActionError targetUnavailable(const QString& reason, RuleLoggerDetails details);
    static RuleWindowActionError operationFailedWithDetails(RuleLoggerDetails details);
    static RuleWindowActionError fullScreenStateUnavailable();
    static RuleWindowActionError fullScreenWindowUnsupported();
    static RuleWindowActionError operationFailed();

    Case kind() const noexcept { return m_kind; }
    const RuleLoggerDetails& loggedDetails() const noexcept { return m_details; }

private:
    RuleWindowActionError(Case kind, QString code, QString message, RuleLoggerDetails details);

    Case m_kind;
    RuleLoggerDetails m_details;
};

/// {"apiCalled": false, "apiReturned": "not_called"}.
RuleLoggerDetails windowActionNotCalled();

} // namespace mivo
