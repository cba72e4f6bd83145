#include "actions/system/lock_screen_action_handler.h"

#include "model/catalog/action_keys.h"
#include "platform/system_control.h"

namespace mivo {

namespace {

using V = RuleLoggerLoggedValue;

QString lockCode(LockScreenActionError::Case kind) {
    switch (kind) {
    case LockScreenActionError::Case::eventSourceUnavailable:
        return QStringLiteral("lock_screen_event_source_unavailable");
    case LockScreenActionError::Case::eventCreationFailed:
        return QStringLiteral("lock_screen_event_creation_failed");
    case LockScreenActionError::Case::shortcutSendFailed:
        break;
    }
    return QStringLiteral("lock_screen_shortcut_send_failed");
}

V verificationDetails(const QString& status) {
    return V::object({{QStringLiteral("status"), V::string(status)},
                      {QStringLiteral("notification"), V::string(QStringLiteral("com.apple.screenIsLocked"))},
                      {QStringLiteral("timeoutMs"), V::integer(3000)},
                      {QStringLiteral("observed"), V::boolean(false)}});
}

/// The part of a call name before its arguments: "CGEvent.post(…)" is the mechanism "CGEvent.post".
QString mechanismOf(const QString& callName) {
    const qsizetype open = callName.indexOf(u'(');
    return open < 0 ? callName : callName.left(open);
}

} // namespace

LockScreenActionError::LockScreenActionError(Case kind, RuleLoggerDetails details)
    : SystemActionError(lockCode(kind), lockCode(kind), std::move(details))
    , m_kind(kind) {}

RuleComponentKey LockScreenActionHandler::componentKey() const {
    return RuleComponentKey(ActionKeys::systemLockScreen);
}

RuleLoggerDetails LockScreenActionHandler::baseDetails(const QString& mechanism) {
    return {{QStringLiteral("operation"), V::string(QStringLiteral("lockScreen"))},
            {QStringLiteral("mechanism"), V::string(mechanism)},
            {QStringLiteral("shortcut"), V::string(QStringLiteral("Control-Command-Q"))},
            {QStringLiteral("eventSource"), V::string(QStringLiteral("privateState"))},
            {QStringLiteral("apiCalled"), V::boolean(false)},
            {QStringLiteral("apiReturned"), V::string(QStringLiteral("not_called"))},
            {QStringLiteral("verification"), verificationDetails(QStringLiteral("pending"))}};
}

QCoro::Task<RuleActionExecutionResult> LockScreenActionHandler::execute(RuleActionContext context) const {
    context.cancellation.throwIfCancelled();
    RuleLoggerDetails details = baseDetails(QStringLiteral("CGEvent.post"));
    RuleLoggerDetails returned;
    try {
        returned = co_await m_sendShortcut();
    } catch (const LockScreenActionError&) {
        throw;
    } catch (const std::exception& error) {
        details.insert_or_assign(QStringLiteral("apiReturned"),
                                 RuleLoggerErrorInfo::make(error).logDetails());
        throw LockScreenActionError(LockScreenActionError::Case::shortcutSendFailed, std::move(details));
    }
    mergeLogDetails(details, returned);
    context.cancellation.throwIfCancelled();
    details.insert_or_assign(QStringLiteral("verification"),
                             verificationDetails(QStringLiteral("not_waited")));
    appendAPILogLine(QStringLiteral("verification.com.apple.screensaver.didLock"),
                     QStringLiteral("not_waited_after_shortcut_send"), details);
    co_return systemActionSucceeded(std::move(details), QStringLiteral("lock_screen_request_sent"));
}

LockScreenActionHandler::SendShortcut LockScreenActionHandler::sendLockScreenRequest(SystemControl& system) {
    return [&system]() -> QCoro::Task<RuleLoggerDetails> {
        const QString api = system.callNames().lock;
        RuleLoggerDetails details = baseDetails(mechanismOf(api));
        const SystemRequestAnswer answer = co_await system.lockSession();
        details.insert_or_assign(QStringLiteral("apiCalled"), V::boolean(systemRequestSent(answer)));
        details.insert_or_assign(QStringLiteral("apiReturned"),
                                 systemAnswerLogObject(api, answer, V::string(QStringLiteral("void"))));
        appendAPILogLine(api, systemAnswerLogLine(answer, QStringLiteral("void")), details);
        if (!answer.isAccepted()) {
            throw LockScreenActionError(LockScreenActionError::Case::shortcutSendFailed, std::move(details));
        }
        co_return details;
    };
}

} // namespace mivo
