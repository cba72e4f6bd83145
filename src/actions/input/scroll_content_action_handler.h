#pragma once

#include "actions/input/input_event_posting.h"
#include "engine/actions/rule_action_handler.h"

namespace mivo {

/// Why a scroll was not sent; the details are the run's log details as they stood.
class ScrollContentActionError final : public InputActionError {
public:
    enum class Case {
        distanceUnavailable,
        distanceRequiresInteger,
        distanceOutOfRange,
        pointerUnavailable,
        eventSourceUnavailable,
        eventCreationFailed,
    };

    ScrollContentActionError(Case kind, const RuleLoggerDetails& details);
    Case kind() const noexcept { return m_kind; }

private:
    Case m_kind;
};

/// ActionKeys::systemScrollContent: scrolls what lies under the pointer by a whole number of
/// points (1 to 100000, literal or from a variable) up, down, left or right, with one scroll
/// event at the pointer. Delivery cannot be read back: the run reports the scroll as sent.
class ScrollContentActionHandler final : public RuleActionHandler {
public:
    /// The injector must outlive the handler.
    explicit ScrollContentActionHandler(InputInjector& injector);

    RuleComponentKey componentKey() const override;
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

private:
    InputInjector& m_injector;
};

} // namespace mivo
