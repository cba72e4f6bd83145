#include "actions/system/session_notification_waiter.h"

#include "platform/session_events.h"

namespace mivo {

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
