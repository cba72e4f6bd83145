#include "actions/system/sleep_computer_action_handler.h"

#include "engine/process/rule_action_process_result.h"
#include "model/catalog/action_keys.h"
#include "platform/bounded_wait.h"
#include "platform/system_control.h"

namespace mivo {

namespace {

using V = RuleLoggerLoggedValue;
using Case = SleepComputerActionError::Case;

const QString kNotification = QStringLiteral("NSWorkspaceWillSleepNotification");
const QString kVerificationAPI = QStringLiteral("verification.NSWorkspace.willSleepNotification");

QString sleepCode(Case kind) {
    switch (kind) {
    case Case::sleepUnavailable:
        return QStringLiteral("sleep_computer_unavailable");
    case Case::powerManagementUnavailable:
        return QStringLiteral("sleep_computer_power_management_unavailable");
    case Case::requestFailed:
        return QStringLiteral("sleep_computer_request_failed");
    case Case::verificationTimedOut:
        return QStringLiteral("sleep_computer_verification_timed_out");
    case Case::verificationFailed:
        break;
    }
    return QStringLiteral("sleep_computer_verification_failed");
}

V verificationDetails(const QString& status, bool observed, const QString& reason) {
    return sessionVerificationDetails(kNotification, status, observed, reason);
}

} // namespace

SleepComputerActionError::SleepComputerActionError(Case kind, RuleLoggerDetails details)
    : SystemActionError(
          sleepCode(kind),
          kind == Case::verificationTimedOut
              ? QStringLiteral("Mivo could not confirm that the computer started sleeping within 3 seconds.")
              : sleepCode(kind),
          std::move(details))
    , m_kind(kind) {}

RuleComponentKey SleepComputerActionHandler::componentKey() const {
    return RuleComponentKey(ActionKeys::systemSleepComputer);
}

RuleLoggerDetails SleepComputerActionHandler::initialDetails(const QString& mechanism) {
    return {{QStringLiteral("operation"), V::string(QStringLiteral("sleepComputer"))},
            {QStringLiteral("target"), V::string(QStringLiteral("current user session"))},
            {QStringLiteral("mechanism"), V::string(mechanism)},
            {QStringLiteral("apiCalled"), V::boolean(false)},
            {QStringLiteral("apiReturned"), V::string(QStringLiteral("not_called"))},
            {QStringLiteral("verification"),
             verificationDetails(QStringLiteral("pending"), false,
                                 QStringLiteral("awaiting_will_sleep_notification"))}};
}

QCoro::Task<RuleActionExecutionResult> SleepComputerActionHandler::execute(RuleActionContext context) const {
    const CancellationToken token = context.cancellation;
    token.throwIfCancelled();
    const auto fail = [](Case kind) {
        return [kind](RuleLoggerDetails details) {
            throw SleepComputerActionError(kind, std::move(details));
        };
    };
    RuleLoggerDetails details = co_await confirmBySessionAnnouncement(
        token, initialDetails(QStringLiteral("IOPMSleepSystem")), m_makeVerification, kVerificationWindow,
        m_requestSleep, {kNotification, kVerificationAPI, QStringLiteral("will_sleep_observed")},
        {[](RuleLoggerDetails failed, RuleLoggerErrorInfo) {
             throw SleepComputerActionError(Case::requestFailed, std::move(failed));
         },
         fail(Case::verificationFailed), fail(Case::verificationTimedOut)});
    co_return systemActionSucceeded(std::move(details), QStringLiteral("sleep_computer_requested"));
}

SleepComputerActionHandler::RequestSleep SleepComputerActionHandler::requestSystemSleep(SystemControl& system,
                                                                                        Clock& clock) {
    return [&system, &clock](CancellationToken token) -> QCoro::Task<RuleLoggerDetails> {
        const SystemControlCallNames names = system.callNames();
        RuleLoggerDetails details = initialDetails(names.suspend);
        // Tasks are named: GCC 12 destroys a temporary task in a co_await expression twice.
        QCoro::Task<SleepAvailability> asking = system.canSuspend();
        BoundedResult<SleepAvailability> availability = co_await awaitBounded(
            std::move(asking), clock, std::optional<Clock::Duration>(kRequestTimeout), token);
        if (availability.end == WaitEnd::Cancelled) {
            throw CancellationError();
        }
        if (availability.end == WaitEnd::TimedOut ||
            *availability.value == SleepAvailability::powerManagementUnavailable) {
            details.insert_or_assign(
                QStringLiteral("apiReturned"),
                V::object({{QStringLiteral("api"), V::string(names.canSuspend)},
                           {QStringLiteral("returned"), V::string(QStringLiteral("MACH_PORT_NULL"))}}));
            details.insert_or_assign(QStringLiteral("verification"),
                                     verificationDetails(QStringLiteral("not_performed"), false,
                                                         QStringLiteral("power_management_unavailable")));
            throw SleepComputerActionError(Case::powerManagementUnavailable, std::move(details));
        }
        if (*availability.value == SleepAvailability::unavailable) {
            details.insert_or_assign(QStringLiteral("apiReturned"),
                                     V::object({{QStringLiteral("api"), V::string(names.canSuspend)},
                                                {QStringLiteral("returned"), V::boolean(false)}}));
            details.insert_or_assign(QStringLiteral("verification"),
                                     verificationDetails(QStringLiteral("not_performed"), false,
                                                         QStringLiteral("sleep_not_supported")));
            throw SleepComputerActionError(Case::sleepUnavailable, std::move(details));
        }
        QCoro::Task<SystemRequestAnswer> request = system.suspend();
        BoundedResult<SystemRequestAnswer> bounded = co_await awaitBounded(
            std::move(request), clock, std::optional<Clock::Duration>(kRequestTimeout), token);
        if (bounded.end == WaitEnd::Cancelled) {
            throw CancellationError();
        }
        if (bounded.end == WaitEnd::TimedOut) {
            throw RuleActionProcessTimeout();
        }
        const SystemRequestAnswer& answer = *bounded.value;
        details.insert_or_assign(QStringLiteral("apiCalled"), V::boolean(systemRequestSent(answer)));
        V::Object returned{{QStringLiteral("api"), V::string(names.suspend)},
                           {QStringLiteral("returned"), V::boolean(answer.isAccepted())}};
        if (!answer.isAccepted()) {
            returned.emplace(QStringLiteral("error"),
                             V::string(answer.errorName.isEmpty() ? systemAnswerStatusText(answer.status)
                                                                  : answer.errorName));
        }
        details.insert_or_assign(QStringLiteral("apiReturned"), V::object(std::move(returned)));
        if (!answer.isAccepted()) {
            details.insert_or_assign(QStringLiteral("verification"),
                                     verificationDetails(QStringLiteral("not_confirmed"), false,
                                                         QStringLiteral("api_request_failed")));
            throw SleepComputerActionError(Case::requestFailed, std::move(details));
        }
        co_return details;
    };
}

} // namespace mivo
