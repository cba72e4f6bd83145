#include "actions/system/sleep_computer_action_handler.h"

#include "engine/process/rule_action_process_result.h"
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

V verificationDetails(const QString& status, bool observed, const QString& reason,
                      const std::exception* error = nullptr,
                      std::source_location location = std::source_location::current()) {
    V::Object record{{QStringLiteral("status"), V::string(status)},
                     {QStringLiteral("notification"), V::string(kNotification)},
                     {QStringLiteral("timeoutMs"), V::integer(3000)},
                     {QStringLiteral("observed"), V::boolean(observed)},
                     {QStringLiteral("reason"), V::string(reason)}};
    if (error != nullptr) {
        record.emplace(QStringLiteral("error"), RuleLoggerErrorInfo::make(*error, location).logDetails());
    }
    return V::object(std::move(record));
}

struct CancelOnExit {
    std::function<void()> cancel;
    ~CancelOnExit() {
        if (cancel) {
            cancel();
        }
    }
};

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
    return RuleComponentKey(QStringLiteral("action.system.sleep-computer"));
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
    RuleLoggerDetails details = initialDetails(QStringLiteral("IOPMSleepSystem"));
    const SleepComputerVerification verification = m_makeVerification(kVerificationWindow);
    const CancelOnExit cleanUp{verification.cancel};
    verification.arm();
    RuleLoggerDetails returned;
    try {
        returned = co_await m_requestSleep(token);
    } catch (const SleepComputerActionError&) {
        throw;
    } catch (const CancellationError&) {
        // A stop during the request ends the run as stopped; the request is not withdrawn.
        throw;
    } catch (const std::exception& error) {
        details.insert_or_assign(QStringLiteral("apiReturned"),
                                 RuleLoggerErrorInfo::make(error).logDetails());
        details.insert_or_assign(
            QStringLiteral("verification"),
            verificationDetails(QStringLiteral("not_confirmed"), false, QStringLiteral("api_error"), &error));
        throw SleepComputerActionError(Case::requestFailed, std::move(details));
    }
    mergeLogDetails(details, returned);
    token.throwIfCancelled();
    bool observed = false;
    try {
        observed = co_await verification.wait(token);
    } catch (const CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        details.insert_or_assign(QStringLiteral("verification"),
                                 verificationDetails(QStringLiteral("failed"), false,
                                                     QStringLiteral("notification_wait_failed"), &error));
        appendAPILogLine(kVerificationAPI, QStringLiteral("error: ") + QString::fromUtf8(error.what()),
                         details);
        throw SleepComputerActionError(Case::verificationFailed, std::move(details));
    }
    token.throwIfCancelled();
    details.insert_or_assign(QStringLiteral("verification"),
                             observed ? verificationDetails(QStringLiteral("will_sleep_observed"), true,
                                                            QStringLiteral("notification_received"))
                                      : verificationDetails(QStringLiteral("timed_out"), false,
                                                            QStringLiteral("notification_not_received")));
    appendAPILogLine(
        kVerificationAPI,
        observed
            ? QStringLiteral("received")
            : QStringLiteral("timed_out_%1ms").arg(std::chrono::milliseconds(kVerificationWindow).count()),
        details);
    if (!observed) {
        throw SleepComputerActionError(Case::verificationTimedOut, std::move(details));
    }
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
