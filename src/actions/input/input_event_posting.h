#pragma once

#include "engine/records/rule_logger_logged_value.h"
#include "model/configurations/rule_hotkey.h"
#include "platform/input_injector.h"
#include "platform/rule_coded_error.h"

#include <memory>
#include <qcoro/qcorotask.h>

namespace mivo {

/// What the mouse, scroll and keyboard actions share: the log details of a run, the posting
/// session with its log line, the delivery report and the coded errors that carry the run's
/// log details as they stood.

/// A coded error of an input action: its details are the run's log details.
class InputActionError : public RuleCodedError {
public:
    InputActionError(QString code, QString message, const RuleLoggerDetails& details);
};

namespace InputActionLog {

/// "operation", "target", "request", "apiCalled" false, "apiReturned" "not_called" and
/// "verification" {"status": "not_attempted"}.
RuleLoggerDetails skeleton(const QString& operation, RuleLoggerLoggedValue target,
                           RuleLoggerLoggedValue request);

/// The names of the held modifiers in the order command, option, control, shift.
RuleLoggerLoggedValue modifierNames(RuleHotkey::Modifiers modifiers);

/// {"type": "currentPointer", "x": x, "y": y}.
RuleLoggerLoggedValue pointerTarget(QPointF location);

/// After posting: "apiCalled" true, "apiReturned" the posting call with its event count,
/// "verification" not available for `reason`, and the log line `call` with "void".
void reportDelivery(const InputCallNames& names, RuleLoggerDetails& details, qsizetype events,
                    const QString& reason, const QString& call);

} // namespace InputActionLog

/// Opens the run's posting session and logs it: the source line "available", or "unavailable"
/// and then none. Cancellation passes through.
QCoro::Task<std::unique_ptr<InputPostingSession>> openInputPostingSession(InputInjector& injector,
                                                                          RuleLoggerDetails& details);

/// Posts `events` through `session`: none once all were sent, else the index of the event that
/// could not be built (then none was sent). Other failures are thrown on.
QCoro::Task<std::optional<qsizetype>> postInputEvents(InputPostingSession& session, QList<InputEvent> events);

} // namespace mivo
