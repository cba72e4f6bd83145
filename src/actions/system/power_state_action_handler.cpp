#include "actions/system/power_state_action_handler.h"

#include "engine/process/rule_action_process_result.h"
#include "model/catalog/action_keys.h"
#include "platform/bounded_wait.h"
#include "platform/system_control.h"

namespace mivo {

namespace {

using V = RuleLoggerLoggedValue;

const QString kNotification = QStringLiteral("NSWorkspaceWillPowerOffNotification");
const QString kVerificationAPI = QStringLiteral("verification.NSWorkspace.willPowerOffNotification");

QString prefix(PowerStateOperation operation) {
    return operation == PowerStateOperation::restart ? QStringLiteral("restart_computer")
                                                     : QStringLiteral("shut_down_computer");
}

QString errorCode(PowerStateActionError::Case kind, PowerStateOperation operation) {
    switch (kind) {
    case PowerStateActionError::Case::requestFailed:
        return prefix(operation) + QStringLiteral("_request_failed");
    case PowerStateActionError::Case::verificationTimedOut:
        return prefix(operation) + QStringLiteral("_verification_timed_out");
    case PowerStateActionError::Case::verificationFailed:
        break;
    }
    return prefix(operation) + QStringLiteral("_verification_failed");
}

QString errorMessage(PowerStateActionError::Case kind, PowerStateOperation operation,
                     const std::optional<RuleLoggerErrorInfo>& source) {
    const bool restart = operation == PowerStateOperation::restart;
    switch (kind) {
    case PowerStateActionError::Case::requestFailed: {
        const QString word = restart ? QStringLiteral("restart") : QStringLiteral("shutdown");
        if (source && source->stableCode == u"action_process_timeout") {
            return QStringLiteral("The ") + word + QStringLiteral(" request timed out after 10 seconds.");
        }
        return QStringLiteral("The ") + word + QStringLiteral(" request failed.");
    }
    case PowerStateActionError::Case::verificationTimedOut:
        return QStringLiteral("Mivo could not confirm that the computer began to ") +
               (restart ? QStringLiteral("restart") : QStringLiteral("shut down")) +
               QStringLiteral(" within 3 seconds.");
    case PowerStateActionError::Case::verificationFailed:
        break;
    }
    return errorCode(kind, operation);
}

V verificationDetails(const QString& status, bool observed, const QString& reason) {
    return sessionVerificationDetails(kNotification, status, observed, reason);
}

} // namespace

PowerStateActionError::PowerStateActionError(Case kind, PowerStateOperation operation,
                                             RuleLoggerDetails details,
                                             std::optional<RuleLoggerErrorInfo> sourceError)
    : SystemActionError(errorCode(kind, operation), errorMessage(kind, operation, sourceError),
                        std::move(details))
    , m_kind(kind)
    , m_operation(operation)
    , m_sourceError(std::move(sourceError)) {}

QString PowerStateActionHandler::componentKeyText(PowerStateOperation operation) {
    return operation == PowerStateOperation::restart ? ActionKeys::systemRestartComputer
                                                     : ActionKeys::systemShutDownComputer;
}

RuleLoggerDetails PowerStateActionHandler::initialDetails(PowerStateOperation operation,
                                                          const QString& mechanism) {
    return {{QStringLiteral("operation"),
             V::string(operation == PowerStateOperation::restart ? QStringLiteral("restartComputer")
                                                                 : QStringLiteral("shutDownComputer"))},
            {QStringLiteral("target"), V::string(QStringLiteral("current computer"))},
            {QStringLiteral("mechanism"), V::string(mechanism)},
            {QStringLiteral("apiCalled"), V::boolean(false)},
            {QStringLiteral("apiReturned"), V::string(QStringLiteral("not_called"))},
            {QStringLiteral("verification"),
             verificationDetails(QStringLiteral("pending"), false,
                                 QStringLiteral("awaiting_will_power_off_notification"))}};
}

QCoro::Task<RuleActionExecutionResult> PowerStateActionHandler::execute(RuleActionContext context) const {
    const CancellationToken token = context.cancellation;
    token.throwIfCancelled();
    const PowerStateOperation operation = m_operation;
    const auto fail = [operation](PowerStateActionError::Case kind) {
        return [kind, operation](RuleLoggerDetails details) {
            throw PowerStateActionError(kind, operation, std::move(details));
        };
    };
    RuleLoggerDetails details = co_await confirmBySessionAnnouncement(
        token, initialDetails(m_operation, QStringLiteral("System Events AppleScript")), m_makeVerification,
        kVerificationWindow, m_requestPowerState,
        {kNotification, kVerificationAPI, QStringLiteral("will_power_off_observed")},
        {[operation](RuleLoggerDetails failed, RuleLoggerErrorInfo info) {
             throw PowerStateActionError(PowerStateActionError::Case::requestFailed, operation,
                                         std::move(failed), std::move(info));
         },
         fail(PowerStateActionError::Case::verificationFailed),
         fail(PowerStateActionError::Case::verificationTimedOut)});
    co_return systemActionSucceeded(std::move(details),
                                    prefix(m_operation) + QStringLiteral("_will_power_off_confirmed"));
}

PowerStateActionHandler::RequestPowerState
PowerStateActionHandler::requestThroughSystem(PowerStateOperation operation, SystemControl& system,
                                              Clock& clock) {
    return [operation, &system, &clock](CancellationToken token) -> QCoro::Task<RuleLoggerDetails> {
        const SystemControlCallNames names = system.callNames();
        const QString api = operation == PowerStateOperation::restart ? names.reboot : names.powerOff;
        // The request is sent once and never withdrawn; a stop only ends the wait for its answer.
        // Named: GCC 12 destroys a temporary task in a co_await expression twice.
        QCoro::Task<SystemRequestAnswer> request =
            operation == PowerStateOperation::restart ? system.reboot() : system.powerOff();
        BoundedResult<SystemRequestAnswer> bounded = co_await awaitBounded(
            std::move(request), clock, std::optional<Clock::Duration>(kRequestTimeout), token);
        if (bounded.end == WaitEnd::Cancelled) {
            throw CancellationError();
        }
        if (bounded.end == WaitEnd::TimedOut) {
            throw RuleActionProcessTimeout();
        }
        const SystemRequestAnswer& answer = *bounded.value;
        RuleLoggerDetails details = initialDetails(operation, api);
        if (answer.status == SystemRequestAnswer::Status::unavailable ||
            answer.status == SystemRequestAnswer::Status::unsupported) {
            // Nothing was sent: as a runner that could not start its process.
            details.insert_or_assign(
                QStringLiteral("apiReturned"),
                systemAnswerLogObject(api, answer, V::string(QStringLiteral("success"))));
            appendAPILogLine(api, systemAnswerLogLine(answer, QString()), details);
            throw PowerStateActionError(PowerStateActionError::Case::requestFailed, operation,
                                        std::move(details));
        }
        details.insert_or_assign(QStringLiteral("apiCalled"), V::boolean(true));
        details.insert_or_assign(QStringLiteral("apiReturned"),
                                 systemAnswerLogObject(api, answer, V::string(QStringLiteral("success"))));
        appendAPILogLine(api, systemAnswerLogLine(answer, QStringLiteral("success")), details);
        if (!answer.isAccepted()) {
            throw PowerStateActionError(PowerStateActionError::Case::requestFailed, operation,
                                        std::move(details));
        }
        co_return details;
    };
}

} // namespace mivo
