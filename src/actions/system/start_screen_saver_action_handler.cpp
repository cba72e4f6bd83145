#include "actions/system/start_screen_saver_action_handler.h"

#include "model/catalog/action_keys.h"
#include "platform/bounded_wait.h"
#include "platform/system_control.h"

namespace mivo {

namespace {

using V = RuleLoggerLoggedValue;
using Case = StartScreenSaverActionError::Case;

const QString kVerificationAPI = QStringLiteral("verification.ScreenSaverEngine.isRunning");

QString screenSaverCode(Case kind) {
    switch (kind) {
    case Case::requestFailed:
        return QStringLiteral("screen_saver_request_failed");
    case Case::requestTimedOut:
        return QStringLiteral("screen_saver_request_timed_out");
    case Case::verificationTimedOut:
        return QStringLiteral("screen_saver_verification_timed_out");
    case Case::verificationFailed:
        break;
    }
    return QStringLiteral("screen_saver_verification_failed");
}

QString screenSaverMessage(Case kind) {
    switch (kind) {
    case Case::requestTimedOut:
        return QStringLiteral("The screen saver request did not return within 10 seconds.");
    case Case::verificationTimedOut:
        return QStringLiteral("Mivo could not confirm that the screen saver started within 3 seconds.");
    default:
        return screenSaverCode(kind);
    }
}

V verificationDetails(const QString& status, bool observed, const std::exception* error = nullptr,
                      std::source_location location = std::source_location::current()) {
    V::Object record{{QStringLiteral("status"), V::string(status)},
                     {QStringLiteral("process"), V::string(QStringLiteral("ScreenSaverEngine"))},
                     {QStringLiteral("bundleID"), V::string(QStringLiteral("com.apple.ScreenSaver.Engine"))},
                     {QStringLiteral("timeoutMs"), V::integer(3000)},
                     {QStringLiteral("observed"), V::boolean(observed)}};
    if (error != nullptr) {
        record.emplace(QStringLiteral("error"), RuleLoggerErrorInfo::make(*error, location).logDetails());
    }
    return V::object(std::move(record));
}

} // namespace

StartScreenSaverActionError::StartScreenSaverActionError(Case kind, RuleLoggerDetails details)
    : SystemActionError(screenSaverCode(kind), screenSaverMessage(kind), std::move(details))
    , m_kind(kind) {}

StartScreenSaverRequestTimeout::StartScreenSaverRequestTimeout()
    : RuleCodedError(QStringLiteral("screen_saver_request_timed_out"),
                     QStringLiteral("The screen saver request did not return within 10 seconds.")) {}

RuleComponentKey StartScreenSaverActionHandler::componentKey() const {
    return RuleComponentKey(ActionKeys::systemStartScreenSaver);
}

RuleLoggerDetails StartScreenSaverActionHandler::baseDetails() {
    return {{QStringLiteral("operation"), V::string(QStringLiteral("startScreenSaver"))},
            {QStringLiteral("mechanism"), V::string(QStringLiteral("ScreenSaverEngine"))},
            {QStringLiteral("apiCalled"), V::boolean(false)},
            {QStringLiteral("apiReturned"), V::string(QStringLiteral("not_called"))},
            {QStringLiteral("verification"), verificationDetails(QStringLiteral("pending"), false)}};
}

QCoro::Task<RuleActionExecutionResult>
StartScreenSaverActionHandler::execute(RuleActionContext context) const {
    const CancellationToken token = context.cancellation;
    token.throwIfCancelled();
    RuleLoggerDetails details = baseDetails();
    if (co_await m_isRunning()) {
        details.insert_or_assign(QStringLiteral("verification"),
                                 verificationDetails(QStringLiteral("already_running"), true));
        appendAPILogLine(kVerificationAPI, QStringLiteral("true (already_running)"), details);
        co_return systemActionSucceeded(std::move(details), QStringLiteral("screen_saver_already_running"));
    }
    RuleLoggerDetails returned;
    try {
        returned = co_await m_start(token);
    } catch (const StartScreenSaverActionError&) {
        throw;
    } catch (const CancellationError&) {
        // A stop while the request is out is a stop, not a failed request; the request stands.
        throw;
    } catch (const std::exception& error) {
        details.insert_or_assign(
            QStringLiteral("apiReturned"),
            V::object({{QStringLiteral("processStarted"), V::boolean(false)},
                       {QStringLiteral("error"), RuleLoggerErrorInfo::make(error).logDetails()}}));
        throw StartScreenSaverActionError(Case::requestFailed, std::move(details));
    }
    mergeLogDetails(details, returned);
    token.throwIfCancelled();
    bool running = false;
    try {
        running = co_await m_verify(token);
    } catch (const CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        details.insert_or_assign(QStringLiteral("verification"),
                                 verificationDetails(QStringLiteral("failed"), false, &error));
        appendAPILogLine(kVerificationAPI, QStringLiteral("error: ") + QString::fromUtf8(error.what()),
                         details);
        throw StartScreenSaverActionError(Case::verificationFailed, std::move(details));
    }
    token.throwIfCancelled();
    if (running) {
        details.insert_or_assign(QStringLiteral("verification"),
                                 verificationDetails(QStringLiteral("confirmed"), true));
        appendAPILogLine(kVerificationAPI, QStringLiteral("true"), details);
        co_return systemActionSucceeded(std::move(details), QStringLiteral("screen_saver_started"));
    }
    details.insert_or_assign(QStringLiteral("verification"),
                             verificationDetails(QStringLiteral("timed_out"), false));
    appendAPILogLine(kVerificationAPI, QStringLiteral("false (timed_out_3000ms)"), details);
    throw StartScreenSaverActionError(Case::verificationTimedOut, std::move(details));
}

StartScreenSaverActionHandler::StartScreenSaver
StartScreenSaverActionHandler::startThroughSystem(SystemControl& system, Clock& clock) {
    return [&system, &clock](CancellationToken token) -> QCoro::Task<RuleLoggerDetails> {
        const QString api = system.callNames().startScreenSaver;
        RuleLoggerDetails details = baseDetails();
        details.insert_or_assign(QStringLiteral("mechanism"), V::string(api));
        // Named: GCC 12 destroys a temporary task in a co_await expression twice.
        QCoro::Task<SystemRequestAnswer> request = system.startScreenSaver();
        BoundedResult<SystemRequestAnswer> bounded = co_await awaitBounded(
            std::move(request), clock, std::optional<Clock::Duration>(kRequestTimeout), token);
        if (bounded.end == WaitEnd::Cancelled) {
            throw CancellationError();
        }
        if (bounded.end == WaitEnd::TimedOut) {
            const StartScreenSaverRequestTimeout timeout;
            details.insert_or_assign(
                QStringLiteral("apiReturned"),
                V::object({{QStringLiteral("api"), V::string(api)},
                           {QStringLiteral("processStarted"), V::boolean(true)},
                           {QStringLiteral("timeoutMs"), V::integer(10000)},
                           {QStringLiteral("error"), RuleLoggerErrorInfo::make(timeout).logDetails()}}));
            appendAPILogLine(api, QStringLiteral("error: ") + timeout.message(), details);
            throw StartScreenSaverActionError(Case::requestTimedOut, std::move(details));
        }
        const SystemRequestAnswer& answer = *bounded.value;
        details.insert_or_assign(QStringLiteral("apiCalled"), V::boolean(systemRequestSent(answer)));
        details.insert_or_assign(QStringLiteral("apiReturned"),
                                 systemAnswerLogObject(api, answer, V::boolean(true)));
        appendAPILogLine(api, systemAnswerLogLine(answer, QStringLiteral("success")), details);
        if (!answer.isAccepted()) {
            throw StartScreenSaverActionError(Case::requestFailed, std::move(details));
        }
        co_return details;
    };
}

StartScreenSaverActionHandler::IsScreenSaverRunning
StartScreenSaverActionHandler::runningThroughSystem(SystemControl& system) {
    return [&system]() -> QCoro::Task<bool> {
        co_return (co_await system.isScreenSaverActive()).value_or(false);
    };
}

StartScreenSaverActionHandler::VerifyScreenSaver
StartScreenSaverActionHandler::pollingVerification(IsScreenSaverRunning isRunning, Clock& clock) {
    return [isRunning = std::move(isRunning), &clock](CancellationToken token) -> QCoro::Task<bool> {
        token.throwIfCancelled();
        if (co_await isRunning()) {
            co_return true;
        }
        for (int sleeps = 1; sleeps <= kVerificationSleeps; ++sleeps) {
            co_await clock.sleep(kVerificationInterval, token);
            if (sleeps < kVerificationSleeps) {
                token.throwIfCancelled();
            }
            if (co_await isRunning()) {
                co_return true;
            }
        }
        co_return false;
    };
}

} // namespace mivo
