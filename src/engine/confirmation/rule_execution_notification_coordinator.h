#pragma once

#include "engine/confirmation/rule_confirmation_outcome.h"
#include "engine/confirmation/rule_execution_confirmation_presenter.h"
#include "platform/cancellation_token.h"
#include "platform/clock.h"

#include <QUuid>
#include <chrono>
#include <memory>
#include <qcoro/qcorotask.h>

namespace mivo {

struct AutomationRule;

namespace detail {
struct RuleConfirmationRequests;
}

/// Asks the user whether a rule that asks before running may run: shows the run's
/// confirmation card and turns its buttons, the time-out, the run's cancellation and a
/// failure to show it into exactly one answer per request. Runs of several rules (or several
/// runs of one rule) may ask at the same time, each with its own card.
///
/// Main thread only. The clock and the presenter outlive the coordinator; a request in
/// progress keeps what it needs alive on its own.
class RuleExecutionNotificationCoordinator final {
public:
    static constexpr Clock::Duration kConfirmationTimeout = std::chrono::seconds(60);

    RuleExecutionNotificationCoordinator(Clock& clock, RuleExecutionConfirmationPresenter& presenter);
    ~RuleExecutionNotificationCoordinator();
    RuleExecutionNotificationCoordinator(const RuleExecutionNotificationCoordinator&) = delete;
    RuleExecutionNotificationCoordinator& operator=(const RuleExecutionNotificationCoordinator&) = delete;

    /// Shows the confirmation card of run `executionID` of `rule` and waits for the answer:
    /// `confirmed` (Run), `cancelled` (Cancel) or `timedOut` (no answer within
    /// kConfirmationTimeout). The card is removed once the answer is known. Throws
    /// RuleExecutionNotificationError when the card cannot be shown or the run is already
    /// asking, and CancellationError when `token` fires before or while asking.
    QCoro::Task<RuleConfirmationOutcome>
    requestConfirmation(const AutomationRule& rule, const QUuid& executionID, CancellationToken token);

    /// "mivo.rule.confirmation." and the run's upper-case identifier.
    static QString confirmationIdentifier(const QUuid& executionID);

private:
    std::shared_ptr<detail::RuleConfirmationRequests> m_state;
};

} // namespace mivo
