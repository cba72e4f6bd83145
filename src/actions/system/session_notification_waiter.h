#pragma once

#include "platform/async_event.h"
#include "platform/cancellation_token.h"
#include "platform/clock.h"

#include <QMetaObject>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mivo {

class SessionEvents;

/// The three steps of confirming a restart, shut-down or sleep by the session's announcement.
/// Each may be called again after the wait has finished; together they keep the waiter alive.
struct SessionEventVerification {
    /// From now on the announcement counts.
    std::function<void()> arm;
    /// True once announced, false when the window closed first; throws CancellationError when
    /// `token` fires or the verification was cancelled.
    std::function<QCoro::Task<bool>(CancellationToken token)> wait;
    /// Ends the verification (a wait still out throws CancellationError); harmless after a result.
    std::function<void()> cancel;
};

/// Makes a verification whose window of `timeout` starts at once.
using SessionEventVerificationFactory = std::function<SessionEventVerification(Clock::Duration timeout)>;

/// Turns one announcement of the session events into the answer of one wait: created watching
/// and timing, armed, then finished by the first of the announcement (true), the window's end
/// (false) or a cancellation (error). An announcement before `arm()` is ignored. Finishing stops
/// the watch and the timer; the first result wins. Main thread.
class SessionNotificationWaiter final : public std::enable_shared_from_this<SessionNotificationWaiter> {
public:
    using Signal = void (SessionEvents::*)();

    static std::shared_ptr<SessionNotificationWaiter> make(SessionEvents& events, Signal signal, Clock& clock,
                                                           Clock::Duration timeout);
    ~SessionNotificationWaiter();

    void arm();
    QCoro::Task<bool> wait(CancellationToken token);
    void cancel();

    /// Verifications built on waiters of `signal`.
    static SessionEventVerificationFactory factory(SessionEvents& events, Signal signal, Clock& clock);

private:
    SessionNotificationWaiter() = default;
    void handleNotification();
    void finish(std::optional<bool> observed, std::exception_ptr error = {});

    QMetaObject::Connection m_observer;
    ClockTimer m_timeout;
    AsyncEvent m_done;
    std::optional<bool> m_observed;
    std::exception_ptr m_error;
    bool m_armed = false;
    bool m_finished = false;
};

} // namespace mivo
