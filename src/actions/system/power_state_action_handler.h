#pragma once

#include "actions/system/session_notification_waiter.h"
#include "actions/system/system_action_support.h"

#include <functional>

namespace mivo {

class SystemControl;

enum class PowerStateOperation { restart, shutDown };

using PowerStateVerification = SessionEventVerification;

/// Why a restart or shut-down was not confirmed.
class PowerStateActionError final : public SystemActionError {
public:
    enum class Case { requestFailed, verificationTimedOut, verificationFailed };
    /// `sourceError` describes the error that made the request fail, when there was one.
    PowerStateActionError(Case kind, PowerStateOperation operation, RuleLoggerDetails details,
                          std::optional<RuleLoggerErrorInfo> sourceError = std::nullopt);
    Case kind() const noexcept { return m_kind; }
    PowerStateOperation operation() const noexcept { return m_operation; }
    const std::optional<RuleLoggerErrorInfo>& sourceError() const noexcept { return m_sourceError; }

private:
    Case m_kind;
    PowerStateOperation m_operation;
    std::optional<RuleLoggerErrorInfo> m_sourceError;
};

/// ActionKeys::systemRestartComputer and ActionKeys::systemShutDownComputer: asks the system to
/// restart or shut down and confirms it by the session's will-power-off announcement within 3 s
/// of the request's start.
class PowerStateActionHandler final : public RuleActionHandler {
public:
    /// Sends the request and answers its log details; throws PowerStateActionError for a request
    /// the system refused, RuleActionProcessTimeout when it did not answer in time.
    using RequestPowerState = std::function<QCoro::Task<RuleLoggerDetails>(CancellationToken)>;

    static constexpr std::chrono::seconds kVerificationWindow{3};
    static constexpr std::chrono::seconds kRequestTimeout{10};

    PowerStateActionHandler(RuleComponentKey key, PowerStateOperation operation,
                            RequestPowerState requestPowerState,
                            SessionEventVerificationFactory makeVerification)
        : m_key(std::move(key))
        , m_operation(operation)
        , m_requestPowerState(std::move(requestPowerState))
        , m_makeVerification(std::move(makeVerification)) {}

    RuleComponentKey componentKey() const override { return m_key; }
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

    static QString componentKeyText(PowerStateOperation operation);
    static RuleLoggerDetails initialDetails(PowerStateOperation operation, const QString& mechanism);
    /// The production request: the system's restart or power-off, bounded by 10 s of `clock`.
    static RequestPowerState requestThroughSystem(PowerStateOperation operation, SystemControl& system,
                                                  Clock& clock);

private:
    RuleComponentKey m_key;
    PowerStateOperation m_operation;
    RequestPowerState m_requestPowerState;
    SessionEventVerificationFactory m_makeVerification;
};

} // namespace mivo
