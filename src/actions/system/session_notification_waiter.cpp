#include "actions/system/session_notification_waiter.h"

#include "actions/system/system_action_support.h"
#include "platform/session_events.h"

#include <QScopeGuard>

namespace mivo {

using V = RuleLoggerLoggedValue;

RuleLoggerLoggedValue sessionVerificationDetails(const QString& notification, const QString& status,
                                                 bool observed, const QString& reason,
                                                 const std::exception* error, std::source_location location) {
    V::Object record{{QStringLiteral("status"), V::string(status)},
                     {QStringLiteral("notification"), V::string(notification)},
                     {QStringLiteral("timeoutMs"), V::integer(3000)},
                     {QStringLiteral("observed"), V::boolean(observed)},
                     {QStringLiteral("reason"), V::string(reason)}};
    if (error != nullptr) {
        record.emplace(QStringLiteral("error"), RuleLoggerErrorInfo::make(*error, location).logDetails());
    }
    return V::object(std::move(record));
}

QCoro::Task<RuleLoggerDetails>
confirmBySessionAnnouncement(CancellationToken token, RuleLoggerDetails details,
                             SessionEventVerificationFactory makeVerification, Clock::Duration window,
                             std::function<QCoro::Task<RuleLoggerDetails>(CancellationToken)> request,
                             SessionAnnouncementNames names, SessionRequestFailures failures) {
    const SessionEventVerification verification = makeVerification(window);
    // Starts the clean-up without waiting for it: the verification ends whatever way the run took.
    const auto cleanUp = qScopeGuard([cancel = verification.cancel] {
        if (cancel) {
            cancel();
        }
    });
    verification.arm();
    RuleLoggerDetails returned;
    try {
        returned = co_await request(token);
    } catch (const SystemActionError&) {
        throw;
    } catch (const CancellationError&) {
        // A stop during the request ends the run as stopped; the request is not withdrawn.
        throw;
    } catch (const std::exception& error) {
        RuleLoggerErrorInfo info = RuleLoggerErrorInfo::make(error);
        details.insert_or_assign(QStringLiteral("apiReturned"), info.logDetails());
        details.insert_or_assign(QStringLiteral("verification"),
                                 sessionVerificationDetails(names.notification,
                                                            QStringLiteral("not_confirmed"), false,
                                                            QStringLiteral("api_error"), &error));
        failures.requestFailed(std::move(details), std::move(info));
        throw;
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
                                 sessionVerificationDetails(names.notification, QStringLiteral("failed"),
                                                            false, QStringLiteral("notification_wait_failed"),
                                                            &error));
        appendAPILogLine(names.verificationAPI, QStringLiteral("error: ") + QString::fromUtf8(error.what()),
                         details);
        failures.verificationFailed(std::move(details));
        throw;
    }
    token.throwIfCancelled();
    details.insert_or_assign(
        QStringLiteral("verification"),
        observed ? sessionVerificationDetails(names.notification, names.observedStatus, true,
                                              QStringLiteral("notification_received"))
                 : sessionVerificationDetails(names.notification, QStringLiteral("timed_out"), false,
                                              QStringLiteral("notification_not_received")));
    appendAPILogLine(names.verificationAPI,
                     observed
                         ? QStringLiteral("received")
                         : QStringLiteral("timed_out_%1ms")
                               .arg(std::chrono::duration_cast<std::chrono::milliseconds>(window).count()),
                     details);
    if (!observed) {
        failures.verificationTimedOut(std::move(details));
    }
    co_return details;
}

std::shared_ptr<SessionNotificationWaiter>
SessionNotificationWaiter::make(SessionEvents& events, Signal signal, Clock& clock, Clock::Duration timeout) {
    std::shared_ptr<SessionNotificationWaiter> waiter(new SessionNotificationWaiter());
    const std::weak_ptr<SessionNotificationWaiter> weak = waiter;
    waiter->m_observer = QObject::connect(&events, signal, &events, [weak] {
        if (const auto self = weak.lock()) {
            self->handleNotification();
        }
    });
    waiter->m_timeout = clock.startTimer(timeout, [weak] {
        if (const auto self = weak.lock()) {
            self->finish(false);
        }
    });
    return waiter;
}

SessionNotificationWaiter::~SessionNotificationWaiter() { QObject::disconnect(m_observer); }

void SessionNotificationWaiter::arm() {
    if (!m_finished) {
        m_armed = true;
    }
}

void SessionNotificationWaiter::handleNotification() {
    if (m_armed && !m_finished) {
        finish(true);
    }
}

void SessionNotificationWaiter::cancel() {
    finish(std::nullopt, std::make_exception_ptr(CancellationError()));
}

void SessionNotificationWaiter::finish(std::optional<bool> observed, std::exception_ptr error) {
    if (m_finished) {
        return;
    }
    m_finished = true;
    m_observed = observed;
    m_error = std::move(error);
    QObject::disconnect(m_observer);
    m_timeout.stop();
    m_done.set();
}

QCoro::Task<bool> SessionNotificationWaiter::wait(CancellationToken token) {
    token.throwIfCancelled();
    const auto self = shared_from_this();
    try {
        co_await m_done.wait(token);
    } catch (const CancellationError&) {
        finish(std::nullopt, std::make_exception_ptr(CancellationError()));
    }
    if (self->m_error) {
        std::rethrow_exception(self->m_error);
    }
    co_return self->m_observed.value_or(false);
}

SessionEventVerificationFactory SessionNotificationWaiter::factory(SessionEvents& events, Signal signal,
                                                                   Clock& clock) {
    return [&events, signal, &clock](Clock::Duration timeout) {
        const auto waiter = make(events, signal, clock, timeout);
        return SessionEventVerification{
            [waiter] { waiter->arm(); },
            [waiter](CancellationToken token) { return waiter->wait(std::move(token)); },
            [waiter] { waiter->cancel(); },
        };
    };
}

} // namespace mivo
