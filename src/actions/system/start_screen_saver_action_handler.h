#pragma once

#include "actions/system/system_action_support.h"

#include <functional>

namespace mivo {

class SystemControl;

/// Why the screen saver was not confirmed running.
class StartScreenSaverActionError final : public SystemActionError {
public:
    enum class Case { requestFailed, requestTimedOut, verificationTimedOut, verificationFailed };
    StartScreenSaverActionError(Case kind, RuleLoggerDetails details);
    Case kind() const noexcept { return m_kind; }

private:
    Case m_kind;
};

/// The error described in the details of a request that did not answer in time; never thrown.
class StartScreenSaverRequestTimeout final : public RuleCodedError {
public:
    StartScreenSaverRequestTimeout();
};

/// ActionKeys::systemStartScreenSaver: starts the screen saver unless it runs, then confirms
/// within 3 s that it runs.
class StartScreenSaverActionHandler final : public RuleActionHandler {
public:
    using StartScreenSaver = std::function<QCoro::Task<RuleLoggerDetails>(CancellationToken)>;
    using IsScreenSaverRunning = std::function<QCoro::Task<bool>()>;
    using VerifyScreenSaver = std::function<QCoro::Task<bool>(CancellationToken)>;

    static constexpr std::chrono::seconds kRequestTimeout{10};
    static constexpr std::chrono::milliseconds kVerificationInterval{50};
    static constexpr int kVerificationSleeps = 60;

    StartScreenSaverActionHandler(StartScreenSaver start, IsScreenSaverRunning isRunning,
                                  VerifyScreenSaver verify)
        : m_start(std::move(start))
        , m_isRunning(std::move(isRunning))
        , m_verify(std::move(verify)) {}

    RuleComponentKey componentKey() const override;
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

    static RuleLoggerDetails baseDetails();
    /// The production operations, through the system's screen saver.
    static StartScreenSaver startThroughSystem(SystemControl& system, Clock& clock);
    static IsScreenSaverRunning runningThroughSystem(SystemControl& system);
    /// Asks `isRunning` at once and then every 50 ms, 60 times at most.
    static VerifyScreenSaver pollingVerification(IsScreenSaverRunning isRunning, Clock& clock);

private:
    StartScreenSaver m_start;
    IsScreenSaverRunning m_isRunning;
    VerifyScreenSaver m_verify;
};

} // namespace mivo
