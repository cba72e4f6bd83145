#pragma once

#include "actions/input/input_event_posting.h"
#include "engine/actions/rule_action_handler.h"

namespace mivo {

/// Why a mouse click was not sent; the details are the run's log details as they stood.
class ClickMouseActionError final : public InputActionError {
public:
    enum class Case { invalidModifiers, pointerUnavailable, eventSourceUnavailable, eventCreationFailed };

    ClickMouseActionError(Case kind, const RuleLoggerDetails& details);
    Case kind() const noexcept { return m_kind; }

private:
    Case m_kind;
};

/// ActionKeys::systemClickMouse: clicks the left, right or middle button once, twice or three
/// times where the pointer stands, optionally with modifier keys held; the pointer is not
/// moved. All events are built before the first is sent, then sent back to back, so a click
/// is never half sent. Delivery cannot be read back: the run reports the click as sent.
class ClickMouseActionHandler final : public RuleActionHandler {
public:
    /// The injector must outlive the handler.
    explicit ClickMouseActionHandler(InputInjector& injector);

    RuleComponentKey componentKey() const override;
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

private:
    InputInjector& m_injector;
};

} // namespace mivo
