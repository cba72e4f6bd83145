#pragma once

#include "engine/actions/rule_action_handler.h"
#include "engine/common_variables/common_variable_observation_center.h"

#include <functional>
#include <memory>

namespace mivo {

class Clock;

/// Why a wait ended without its condition holding.
class WaitUntilActionError final : public RuleCodedError {
public:
    enum class Case {
        observerUnavailable,
        timedOut,
        invalidConfiguration,
        invalidTimeout,
        variableUnavailable,
        unsupportedOperator,
        permissionUnavailable,
        valueUnavailable,
        valueTypeMismatch,
        operandMissing,
        observerEnded,
        evaluationFailed,
    };

    /// Every case without a payload.
    explicit WaitUntilActionError(Case kind);
    static WaitUntilActionError observerUnavailable(const QString& reason);
    /// `unit` is "seconds" or "minutes".
    static WaitUntilActionError timedOut(qint64 duration, const QString& unit, qint64 resolvedMilliseconds,
                                         qint64 elapsedMilliseconds, const QString& conditionSummary);

    Case kind() const noexcept { return m_kind; }

private:
    WaitUntilActionError(Case kind, QString message, QJsonObject details);
    Case m_kind;
};

/// The changes of one common variable as the wait sees them.
class WaitUntilObservation {
public:
    virtual ~WaitUntilObservation() = default;
    /// The next event; none once the observation has ended. Throws CancellationError when
    /// `token` fires first.
    virtual QCoro::Task<std::optional<CommonVariableObservationEvent>> next(CancellationToken token) = 0;
    /// Ends the observation.
    virtual QCoro::Task<void> cancel() = 0;
};

/// ActionKeys::controlWaitUntil: holds the run until a condition on one common variable holds,
/// checked at once, again after subscribing, then on every change of the variable, or fails
/// when the time-out on the continuous clock comes first. The subscription is always cancelled
/// before the action ends.
class WaitUntilActionHandler final : public RuleActionHandler {
public:
    /// Starts observing a key; completes once no later change can be missed.
    using Observe = std::function<QCoro::Task<std::unique_ptr<WaitUntilObservation>>(QString key)>;

    /// The clock must outlive the handler.
    WaitUntilActionHandler(Clock& clock, Observe observe);

    /// Observation through the application's centre, which must outlive the handler.
    static Observe observing(CommonVariableObservationCenter& center);

    RuleComponentKey componentKey() const override;
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

private:
    Clock& m_clock;
    Observe m_observe;
};

} // namespace mivo
