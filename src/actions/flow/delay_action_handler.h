#pragma once

#include "engine/actions/rule_action_handler.h"

namespace mivo {

class Clock;

/// Why a delay did not run; thrown before anything is reported or slept.
class DelayActionError final : public RuleCodedError {
public:
    enum class Case { invalidDuration, missingDuration, requiresInteger, invalidUnit, durationTooLong };

    /// `configuredDuration` is kept in the details of `invalidDuration` only.
    explicit DelayActionError(Case kind, qint64 configuredDuration = 0);
    Case kind() const noexcept { return m_kind; }

private:
    Case m_kind;
};

/// ActionKeys::controlDelay: holds the run for a whole number of seconds or minutes on the
/// continuous clock. It reports the whole length first, then the seconds left once a second,
/// so the editor can count down; the countdown never outlives the action.
class DelayActionHandler final : public RuleActionHandler {
public:
    /// The clock must outlive the handler.
    explicit DelayActionHandler(Clock& clock);

    RuleComponentKey componentKey() const override;
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

private:
    Clock& m_clock;
};

} // namespace mivo
