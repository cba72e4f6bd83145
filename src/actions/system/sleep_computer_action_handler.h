#pragma once

#include "actions/system/session_notification_waiter.h"
#include "actions/system/system_action_support.h"

#include <functional>

namespace mivo {

class SystemControl;

using SleepComputerVerification = SessionEventVerification;

/// Why the machine was not confirmed asleep.
class SleepComputerActionError final : public SystemActionError {
public:
    enum class Case {
        sleepUnavailable,
        powerManagementUnavailable,
        requestFailed,
        verificationTimedOut,
        verificationFailed
    };
    SleepComputerActionError(Case kind, RuleLoggerDetails details);
    Case kind() const noexcept { return m_kind; }

private:
    Case m_kind;
};

/// ActionKeys::systemSleepComputer: asks the system to sleep and confirms it by the session's
/// will-sleep announcement within 3 s of the request's start.
class SleepComputerActionHandler final : public RuleActionHandler {
public:
    /// Sends the request and answers its log details; throws SleepComputerActionError when the
    /// system cannot sleep or refused.
    using RequestSleep = std::function<QCoro::Task<RuleLoggerDetails>(CancellationToken)>;

    static constexpr std::chrono::seconds kVerificationWindow{3};
    static constexpr std::chrono::seconds kRequestTimeout{10};

    SleepComputerActionHandler(RequestSleep requestSleep, SessionEventVerificationFactory makeVerification)
        : m_requestSleep(std::move(requestSleep))
        , m_makeVerification(std::move(makeVerification)) {}

    RuleComponentKey componentKey() const override;
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

    static RuleLoggerDetails initialDetails(const QString& mechanism);
    /// The production request: the system's availability check, then its sleep request.
    static RequestSleep requestSystemSleep(SystemControl& system, Clock& clock);

private:
    RequestSleep m_requestSleep;
    SessionEventVerificationFactory m_makeVerification;
};

} // namespace mivo
