#pragma once

#include "engine/records/rule_logger_error_info.h"
#include "engine/records/rule_logger_logged_value.h"
#include "platform/async_event.h"
#include "platform/cancellation_token.h"
#include "platform/clock.h"

#include <QMetaObject>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <source_location>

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

/// How the log names one announcement that confirms a request.
struct SessionAnnouncementNames {
    /// The "notification" of the verification log object.
    QString notification;
    /// The key of the wait's API log line.
    QString verificationAPI;
    /// The verification's status once the announcement came.
    QString observedStatus;
};

/// The "verification" log object of a request confirmed by `notification` within 3 s: its
/// status, whether the announcement was observed, the reason and, for a failed wait or request,
/// the error's details (made at `location`).
RuleLoggerLoggedValue
sessionVerificationDetails(const QString& notification, const QString& status, bool observed,
                           const QString& reason, const std::exception* error = nullptr,
                           std::source_location location = std::source_location::current());

/// How a request confirmed by an announcement fails; each throws its handler's error with the
/// log details of that moment.
struct SessionRequestFailures {
    /// The request threw an error that is neither a system action's nor a cancellation.
    std::function<void(RuleLoggerDetails, RuleLoggerErrorInfo)> requestFailed;
    /// The wait for the announcement failed.
    std::function<void(RuleLoggerDetails)> verificationFailed;
    /// The window closed without the announcement.
    std::function<void(RuleLoggerDetails)> verificationTimedOut;
};

/// Sends a request and confirms it by an announcement: makes the verification with `window`
/// and arms it before the request starts, so an announcement during the request counts; the
/// request's details are laid over `details`; then waits for the announcement and logs its
/// outcome. A system action's error or a cancellation from the request passes unchanged. The
/// verification is cancelled however the run ends. Answers the details of the confirmed request.
QCoro::Task<RuleLoggerDetails>
confirmBySessionAnnouncement(CancellationToken token, RuleLoggerDetails details,
                             SessionEventVerificationFactory makeVerification, Clock::Duration window,
                             std::function<QCoro::Task<RuleLoggerDetails>(CancellationToken)> request,
                             SessionAnnouncementNames names, SessionRequestFailures failures);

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
