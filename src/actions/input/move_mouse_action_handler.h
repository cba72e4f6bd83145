#pragma once

#include "actions/input/input_event_posting.h"
#include "engine/actions/rule_action_handler.h"

namespace mivo {

class Clock;
class Screens;

/// Why the pointer was not moved, or did not arrive; the details are the run's log details as
/// they stood.
class MoveMouseActionError final : public InputActionError {
public:
    enum class Case {
        coordinateUnavailable,
        invalidCoordinates,
        targetUnavailable,
        eventSourceUnavailable,
        eventCreationFailed,
        verificationFailed,
    };

    MoveMouseActionError(Case kind, const RuleLoggerDetails& details);
    Case kind() const noexcept { return m_kind; }

private:
    Case m_kind;
};

/// ActionKeys::systemMoveMouse: moves the pointer to a point of a screen (by its `Screens` id)
/// or of a window (a window variable), in pixels from the target's top-left corner or in
/// percent of its size, then reads the pointer back until it is within 1 pixel of the point:
/// at once, then every 20 ms on the clock, six readings in all.
class MoveMouseActionHandler final : public RuleActionHandler {
public:
    /// The services must outlive the handler.
    MoveMouseActionHandler(InputInjector& injector, const Screens& screens, Clock& clock);

    RuleComponentKey componentKey() const override;
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

private:
    InputInjector& m_injector;
    const Screens& m_screens;
    Clock& m_clock;
};

} // namespace mivo
